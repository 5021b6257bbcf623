// The Advanced Settings dialog: a frameless, rounded, skinned dialog in which
// the user fine-tunes the format chosen in the main window, from what the
// format's profile files offer. OK fills a ProfilePreset with confirmed set;
// Cancel and closing leave it cleared.
#pragma once

#include <QDialog>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_catalogue.h"

class CappedNumberEdit;
class QComboBox;
class QWidget;
class UpDownControl;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // The size of the skin's background picture, which the window takes:
    // 422 by 210 dialog units.
    static constexpr QSize window_size{632, 341};

    // The numbers of its controls.
    enum Control : int {
        preset_list = 1033,
        video_codec_list = 1039,
        frame_size_list = 1041,
        width_field = 1014,
        width_up_down = 1044,
        height_field = 1015,
        height_up_down = 1045,
        video_bitrate_field = 1001,
        video_bitrate_up_down = 1043,
        frame_rate_list = 1042,
        aspect_list = 1046,
        audio_codec_list = 1036,
        sample_rate_list = 1037,
        audio_bitrate_list = 1040,
        channel_list = 1038,
        ok_button = 1,
        cancel_button = 2,
        minimise_button = 1034,
        close_button = 1035,
    };

    // Opens on the catalogue of the format that the three texts of the main
    // window name, read from the program's profile files.
    SettingsDialog(const std::string &category, const std::string &format_key,
                   const std::string &container_name, QWidget *parent = nullptr);

    // The same with the profile files under profile_folder.
    SettingsDialog(const std::string &category, const std::string &format_key,
                   const std::string &container_name, const std::string &profile_folder,
                   QWidget *parent = nullptr);

    // Cleared until OK; then the user's choices with confirmed set.
    const ProfilePreset &result() const { return result_; }

    // Fills the result from the controls before the dialog closes with OK.
    void accept() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsDialog(const std::string &category, const std::string &format_key,
                   const std::string &container_name, const std::vector<std::string> &profile_folders,
                   QWidget *parent);

    void create_controls();
    void resolve_controls();
    void name_for_screen_readers();
    void connect_controls();
    void fill_aspect_list();
    void fill_preset_list();

    void show_preset(int position);
    void show_codec_lists(const ProfilePreset &preset);
    void show_audio_choices(const ProfilePreset &preset);
    void show_frame_size(const ProfilePreset &preset);
    void enable_video_controls(bool enabled);
    void lock_all_but_preset_and_aspect();

    void refill_video_lists();
    void refill_audio_lists();
    void rebuild_audio_bitrates();
    void video_codec_chosen();
    void audio_codec_chosen();
    void frame_size_chosen();
    void check_custom_size();

    // The lists that "No Audio" switches off.
    std::array<QComboBox *, 3> audio_parameter_lists() const;
    // The controls that a format without video codecs switches off.
    std::array<QWidget *, 6> video_controls() const;

    std::string container_name_;
    // The controls the dialog fills and reads, resolved once they are made.
    QComboBox *presets_ = nullptr;
    QComboBox *video_codecs_ = nullptr;
    QComboBox *frame_sizes_ = nullptr;
    CappedNumberEdit *width_ = nullptr;
    UpDownControl *width_arrows_ = nullptr;
    CappedNumberEdit *height_ = nullptr;
    UpDownControl *height_arrows_ = nullptr;
    CappedNumberEdit *video_bitrate_ = nullptr;
    UpDownControl *video_bitrate_arrows_ = nullptr;
    QComboBox *frame_rates_ = nullptr;
    QComboBox *aspects_ = nullptr;
    QComboBox *audio_codecs_ = nullptr;
    QComboBox *sample_rates_ = nullptr;
    QComboBox *audio_bitrates_ = nullptr;
    QComboBox *channels_ = nullptr;

    ProfileCatalogue catalogue_;
    ProfilePreset result_{};
};

// Runs the Advanced Settings dialog for the format over owner. Returns the
// record OK filled, or nothing when the user cancelled or closed it.
std::optional<ProfilePreset> run_settings_dialog(QWidget *owner, const std::string &category,
                                                 const std::string &format_key,
                                                 const std::string &container_name);
