<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane ist ein einfach zu bedienender Medienkonverter, mit dem Sie Video- und Audiodateien zwischen MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA usw. konvertieren können.</translation>
    </message>
    <message>
        <source>Home Page:</source>
        <translation>Webseite:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quorvane logo</source>
        <translation>Quorvane-Logo</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>Über Quorvane</translation>
    </message>
    <message>
        <source>(version %1)</source>
        <translation>(Version %1)</translation>
    </message>
    <message>
        <source>Warning: this program is protected by copyright law. Unauthorised copying or distribution of it is not permitted.</source>
        <translation>Warnung: Dieses Programm ist urheberrechtlich geschützt. Unerlaubtes Kopieren oder Verbreiten ist nicht gestattet.</translation>
    </message>
</context>
<context>
    <name>BatchDesktopReport</name>
    <message>
        <source>No files converted</source>
        <translation>Keine Dateien konvertiert</translation>
    </message>
    <message numerus="yes">
        <source>%n files converted</source>
        <translation>
            <numerusform>%n Datei konvertiert</numerusform>
            <numerusform>%n Dateien konvertiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n fehlgeschlagen</numerusform>
            <numerusform>%1, %n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Konvertierung abgeschlossen</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Zielordner öffnen</translation>
    </message>
</context>
<context>
    <name>CompletionDialog</name>
    <message>
        <source>Open Output Folder</source>
        <translation>Zielordner öffnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Files that failed</source>
        <translation>Fehlgeschlagene Dateien</translation>
    </message>
    <message>
        <source>Congratulations</source>
        <translation>Herzlichen Glückwunsch</translation>
    </message>
</context>
<context>
    <name>Formats</name>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Online Video</source>
        <translation>Online-Video</translation>
    </message>
    <message>
        <source>HTML5 Embed Video</source>
        <translation>HTML5-Video zum Einbetten</translation>
    </message>
    <message>
        <source>MPEG-4 Video Files (*.mp4)</source>
        <translation>MPEG-4-Videodateien (*.mp4)</translation>
    </message>
    <message>
        <source>AVI Files (*.avi)</source>
        <translation>AVI-Dateien (*.avi)</translation>
    </message>
    <message>
        <source>Flash Video (*.flv)</source>
        <translation>Flash-Video (*.flv)</translation>
    </message>
    <message>
        <source>MPEG-1/2 Video Files (*.mpg)</source>
        <translation>MPEG-1/2-Videodateien (*.mpg)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wmv)</source>
        <translation>Windows-Media-Dateien (*.wmv)</translation>
    </message>
    <message>
        <source>QuickTime Files (*.mov)</source>
        <translation>QuickTime-Dateien (*.mov)</translation>
    </message>
    <message>
        <source>3GPP Files (*.3gp)</source>
        <translation>3GPP-Dateien (*.3gp)</translation>
    </message>
    <message>
        <source>Flash Movie (*.swf)</source>
        <translation>Flash-Film (*.swf)</translation>
    </message>
    <message>
        <source>Blu-ray Video (*.m2ts)</source>
        <translation>Blu-ray-Video (*.m2ts)</translation>
    </message>
    <message>
        <source>Real Media (*.rm)</source>
        <translation>Real Media (*.rm)</translation>
    </message>
    <message>
        <source>Matroska Video Files (*.mkv)</source>
        <translation>Matroska-Videodateien (*.mkv)</translation>
    </message>
    <message>
        <source>Transport Steam Format (*.ts)</source>
        <translation>MPEG-Transportstrom (*.ts)</translation>
    </message>
    <message>
        <source>Advance Streaming Format (*.asf)</source>
        <translation>Advanced Streaming Format (*.asf)</translation>
    </message>
    <message>
        <source>Digital Video Files (*.dv)</source>
        <translation>Digital-Video-Dateien (*.dv)</translation>
    </message>
    <message>
        <source>DVD Video (*.vob)</source>
        <translation>DVD-Video (*.vob)</translation>
    </message>
    <message>
        <source>WebM Files (*.webm)</source>
        <translation>WebM-Dateien (*.webm)</translation>
    </message>
    <message>
        <source>Ogg Media Files (*.ogv)</source>
        <translation>Ogg-Media-Dateien (*.ogv)</translation>
    </message>
    <message>
        <source>MP3 Files (*.mp3)</source>
        <translation>MP3-Dateien (*.mp3)</translation>
    </message>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>AAC Files (*.aac)</source>
        <translation>AAC-Dateien (*.aac)</translation>
    </message>
    <message>
        <source>AC3 Files (*.ac3)</source>
        <translation>AC3-Dateien (*.ac3)</translation>
    </message>
    <message>
        <source>MPEG-4 Audio Files (*.m4a)</source>
        <translation>MPEG-4-Audiodateien (*.m4a)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wma)</source>
        <translation>Windows-Media-Dateien (*.wma)</translation>
    </message>
    <message>
        <source>Ogg Vorbis Files (*.ogg)</source>
        <translation>Ogg-Vorbis-Dateien (*.ogg)</translation>
    </message>
    <message>
        <source>MP2 Files (*.mp2)</source>
        <translation>MP2-Dateien (*.mp2)</translation>
    </message>
    <message>
        <source>Real Audio (*.ra)</source>
        <translation>Real Audio (*.ra)</translation>
    </message>
    <message>
        <source>MKA Audio (*.mka)</source>
        <translation>MKA-Audio (*.mka)</translation>
    </message>
    <message>
        <source>FLAC Files (*.flac)</source>
        <translation>FLAC-Dateien (*.flac)</translation>
    </message>
    <message>
        <source>HTML5 MP4 Video (*.mp4)</source>
        <translation>HTML5-MP4-Video (*.mp4)</translation>
    </message>
    <message>
        <source>HTML5 WebM Video (*.webm)</source>
        <translation>HTML5-WebM-Video (*.webm)</translation>
    </message>
    <message>
        <source>HTML5 OGG Video (*.ogv)</source>
        <translation>HTML5-OGG-Video (*.ogv)</translation>
    </message>
    <message>
        <source>All Supported Files</source>
        <translation>Alle unterstützten Dateien</translation>
    </message>
    <message>
        <source>Real Media (*.rmvb)</source>
        <translation>Real Media (*.rmvb)</translation>
    </message>
    <message>
        <source>AVCHD Files (*.mts)</source>
        <translation>AVCHD-Dateien (*.mts)</translation>
    </message>
</context>
<context>
    <name>JobState</name>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
</context>
<context>
    <name>LinkButton</name>
    <message>
        <source>Could not open &quot;%1&quot;.</source>
        <translation>„%1“ konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>1. Import your audio or video files with drag and drop</source>
        <translation>1. Audio- oder Videodateien per Ziehen und Ablegen importieren</translation>
    </message>
    <message>
        <source>2. Output settings</source>
        <translation>2. Ausgabeeinstellungen</translation>
    </message>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane ist ein einfach zu bedienender Medienkonverter, mit dem Sie Video- und Audiodateien zwischen MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA usw. konvertieren können.</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>&amp;Mode:</source>
        <translation>&amp;Modus:</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>&amp;Save to:</source>
        <translation>&amp;Zielordner:</translation>
    </message>
    <message>
        <source>&amp;Beside each source</source>
        <translation>Im &amp;Quellordner</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>Hilfe (F1)</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>Über Quorvane</translation>
    </message>
    <message>
        <source>Add File (Ctrl+O)</source>
        <translation>Datei hinzufügen (Strg+O)</translation>
    </message>
    <message>
        <source>Add every file of a folder (Ctrl+Shift+O)</source>
        <translation>Alle Dateien eines Ordners hinzufügen (Strg+Umschalt+O)</translation>
    </message>
    <message>
        <source>Remove the selected files (Delete)</source>
        <translation>Ausgewählte Dateien entfernen (Entf)</translation>
    </message>
    <message>
        <source>Convert (Ctrl+Enter)</source>
        <translation>Konvertieren (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>Conversions at once and other choices</source>
        <translation>Gleichzeitige Konvertierungen und mehr</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Zielordner wählen</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Zu konvertierende Dateien</translation>
    </message>
    <message>
        <source>Files are still being converted. Stop the conversions and quit?</source>
        <translation>Es werden noch Dateien konvertiert. Konvertierungen stoppen und beenden?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Stoppen und beenden</translation>
    </message>
    <message>
        <source>Keep Converting</source>
        <translation>Weiter konvertieren</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Put each output in its source&apos;s own folder</source>
        <translation>Jede Zieldatei im Ordner ihrer Quelldatei speichern</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Stop the conversions (Ctrl+Enter)</source>
        <translation>Konvertierungen stoppen (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>no files found.</source>
        <translation>Keine Dateien gefunden.</translation>
    </message>
    <message numerus="yes">
        <source>%n files added</source>
        <translation>
            <numerusform>%n Datei hinzugefügt</numerusform>
            <numerusform>%n Dateien hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n skipped (not audio or video)</source>
        <translation>
            <numerusform>%1, %n übersprungen (weder Audio noch Video)</numerusform>
            <numerusform>%1, %n übersprungen (weder Audio noch Video)</numerusform>
        </translation>
    </message>
    <message>
        <source>This file format is not supported! %1</source>
        <translation>Dieses Dateiformat wird nicht unterstützt! %1</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Congratulations! All your video/audio conversions are complete!</source>
        <translation>Herzlichen Glückwunsch! Alle Video-/Audiokonvertierungen sind abgeschlossen!</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 conversions failed.</source>
        <translation>
            <numerusform>%n von %1 Konvertierungen ist fehlgeschlagen.</numerusform>
            <numerusform>%n von %1 Konvertierungen sind fehlgeschlagen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Please add your audio/video file to the list box!</source>
        <translation>Bitte fügen Sie der Liste Ihre Audio- oder Videodateien hinzu!</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Please specify a valid output folder!</source>
        <translation>Bitte geben Sie einen gültigen Zielordner an!</translation>
    </message>
    <message>
        <source>CreateThread failed!</source>
        <translation>Der Konvertierungs-Thread konnte nicht gestartet werden!</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>&amp;Conversions at once:</source>
        <translation>&amp;Gleichzeitige Konvertierungen:</translation>
    </message>
    <message>
        <source>When the output&apos;s &amp;name is taken:</source>
        <translation>Wenn die &amp;Zieldatei existiert:</translation>
    </message>
    <message>
        <source>&amp;Keep the source&apos;s date on outputs</source>
        <translation>&amp;Datum der Quelldatei beibehalten</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Add a number</source>
        <translation>Nummer anhängen</translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation>Datei überspringen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>No Audio</source>
        <translation>Kein Audio</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Surround</source>
        <translation>Surround</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Advanced Settings</source>
        <translation>Erweiterte Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Vorgabe:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>&amp;Codec:</source>
        <translation>&amp;Codec:</translation>
    </message>
    <message>
        <source>Frame &amp;Size:</source>
        <translation>Bild&amp;größe:</translation>
    </message>
    <message>
        <source>&amp;Bitrate:</source>
        <translation>&amp;Bitrate:</translation>
    </message>
    <message>
        <source>kbps</source>
        <translation>kbit/s</translation>
    </message>
    <message>
        <source>Frame &amp;Rate:</source>
        <translation>Bild&amp;rate:</translation>
    </message>
    <message>
        <source>&amp;Aspect Ratio:</source>
        <translation>Bild&amp;format:</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>C&amp;odec:</source>
        <translation>C&amp;odec:</translation>
    </message>
    <message>
        <source>Sa&amp;mple Rate:</source>
        <translation>&amp;Abtastrate:</translation>
    </message>
    <message>
        <source>B&amp;itrate:</source>
        <translation>B&amp;itrate:</translation>
    </message>
    <message>
        <source>C&amp;hannels:</source>
        <translation>&amp;Kanäle:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Video codec</source>
        <translation>Video-Codec</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Width in pixels</source>
        <translation>Breite in Pixel</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Height in pixels</source>
        <translation>Höhe in Pixel</translation>
    </message>
    <message>
        <source>Video bitrate</source>
        <translation>Video-Bitrate</translation>
    </message>
    <message>
        <source>Audio codec</source>
        <translation>Audio-Codec</translation>
    </message>
    <message>
        <source>Audio bitrate</source>
        <translation>Audio-Bitrate</translation>
    </message>
</context>
<context>
    <name>Skin</name>
    <message>
        <source>Video and audio converter</source>
        <translation>Video- und Audiokonverter</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>SkinButton</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Up</source>
        <translation>Aufwärts</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Abwärts</translation>
    </message>
</context>
</TS>
