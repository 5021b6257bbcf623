<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane est une application de conversion multimédia simple d’emploi, qui convertit vos fichiers vidéo et audio entre MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</translation>
    </message>
    <message>
        <source>Home Page:</source>
        <translation>Site web&#xa0;:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-mail&#xa0;:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quorvane logo</source>
        <translation>Logo de Quorvane</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>À propos de Quorvane</translation>
    </message>
    <message>
        <source>(version %1)</source>
        <translation>(version %1)</translation>
    </message>
    <message>
        <source>Warning: this program is protected by copyright law. Unauthorised copying or distribution of it is not permitted.</source>
        <translation>Avertissement&#xa0;: ce programme est protégé par le droit d’auteur. Toute copie ou diffusion non autorisée est interdite.</translation>
    </message>
</context>
<context>
    <name>BatchDesktopReport</name>
    <message>
        <source>No files converted</source>
        <translation>Aucun fichier converti</translation>
    </message>
    <message numerus="yes">
        <source>%n files converted</source>
        <translation>
            <numerusform>%n fichier converti</numerusform>
            <numerusform>%n fichiers convertis</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n échec</numerusform>
            <numerusform>%1, %n échecs</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Conversion terminée</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
</context>
<context>
    <name>CompletionDialog</name>
    <message>
        <source>Open Output Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Files that failed</source>
        <translation>Fichiers en échec</translation>
    </message>
    <message>
        <source>Congratulations</source>
        <translation>Félicitations</translation>
    </message>
</context>
<context>
    <name>Formats</name>
    <message>
        <source>Video</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Appareil</translation>
    </message>
    <message>
        <source>Online Video</source>
        <translation>Vidéo en ligne</translation>
    </message>
    <message>
        <source>HTML5 Embed Video</source>
        <translation>Vidéo HTML5 intégrée</translation>
    </message>
    <message>
        <source>MPEG-4 Video Files (*.mp4)</source>
        <translation>Fichiers vidéo MPEG-4 (*.mp4)</translation>
    </message>
    <message>
        <source>AVI Files (*.avi)</source>
        <translation>Fichiers AVI (*.avi)</translation>
    </message>
    <message>
        <source>Flash Video (*.flv)</source>
        <translation>Vidéo Flash (*.flv)</translation>
    </message>
    <message>
        <source>MPEG-1/2 Video Files (*.mpg)</source>
        <translation>Fichiers vidéo MPEG-1/2 (*.mpg)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wmv)</source>
        <translation>Fichiers Windows Media (*.wmv)</translation>
    </message>
    <message>
        <source>QuickTime Files (*.mov)</source>
        <translation>Fichiers QuickTime (*.mov)</translation>
    </message>
    <message>
        <source>3GPP Files (*.3gp)</source>
        <translation>Fichiers 3GPP (*.3gp)</translation>
    </message>
    <message>
        <source>Flash Movie (*.swf)</source>
        <translation>Animation Flash (*.swf)</translation>
    </message>
    <message>
        <source>Blu-ray Video (*.m2ts)</source>
        <translation>Vidéo Blu-ray (*.m2ts)</translation>
    </message>
    <message>
        <source>Real Media (*.rm)</source>
        <translation>Real Media (*.rm)</translation>
    </message>
    <message>
        <source>Matroska Video Files (*.mkv)</source>
        <translation>Fichiers vidéo Matroska (*.mkv)</translation>
    </message>
    <message>
        <source>Transport Steam Format (*.ts)</source>
        <translation>Format de flux de transport (*.ts)</translation>
    </message>
    <message>
        <source>Advance Streaming Format (*.asf)</source>
        <translation>Format de streaming avancé (*.asf)</translation>
    </message>
    <message>
        <source>Digital Video Files (*.dv)</source>
        <translation>Fichiers vidéo numérique (*.dv)</translation>
    </message>
    <message>
        <source>DVD Video (*.vob)</source>
        <translation>Vidéo DVD (*.vob)</translation>
    </message>
    <message>
        <source>WebM Files (*.webm)</source>
        <translation>Fichiers WebM (*.webm)</translation>
    </message>
    <message>
        <source>Ogg Media Files (*.ogv)</source>
        <translation>Fichiers Ogg Media (*.ogv)</translation>
    </message>
    <message>
        <source>MP3 Files (*.mp3)</source>
        <translation>Fichiers MP3 (*.mp3)</translation>
    </message>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>Fichiers WAV (*.wav)</translation>
    </message>
    <message>
        <source>AAC Files (*.aac)</source>
        <translation>Fichiers AAC (*.aac)</translation>
    </message>
    <message>
        <source>AC3 Files (*.ac3)</source>
        <translation>Fichiers AC3 (*.ac3)</translation>
    </message>
    <message>
        <source>MPEG-4 Audio Files (*.m4a)</source>
        <translation>Fichiers audio MPEG-4 (*.m4a)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wma)</source>
        <translation>Fichiers Windows Media (*.wma)</translation>
    </message>
    <message>
        <source>Ogg Vorbis Files (*.ogg)</source>
        <translation>Fichiers Ogg Vorbis (*.ogg)</translation>
    </message>
    <message>
        <source>MP2 Files (*.mp2)</source>
        <translation>Fichiers MP2 (*.mp2)</translation>
    </message>
    <message>
        <source>Real Audio (*.ra)</source>
        <translation>Real Audio (*.ra)</translation>
    </message>
    <message>
        <source>MKA Audio (*.mka)</source>
        <translation>Audio MKA (*.mka)</translation>
    </message>
    <message>
        <source>FLAC Files (*.flac)</source>
        <translation>Fichiers FLAC (*.flac)</translation>
    </message>
    <message>
        <source>HTML5 MP4 Video (*.mp4)</source>
        <translation>Vidéo MP4 HTML5 (*.mp4)</translation>
    </message>
    <message>
        <source>HTML5 WebM Video (*.webm)</source>
        <translation>Vidéo WebM HTML5 (*.webm)</translation>
    </message>
    <message>
        <source>HTML5 OGG Video (*.ogv)</source>
        <translation>Vidéo OGG HTML5 (*.ogv)</translation>
    </message>
    <message>
        <source>All Supported Files</source>
        <translation>Tous les fichiers pris en charge</translation>
    </message>
    <message>
        <source>Real Media (*.rmvb)</source>
        <translation>Real Media (*.rmvb)</translation>
    </message>
    <message>
        <source>AVCHD Files (*.mts)</source>
        <translation>Fichiers AVCHD (*.mts)</translation>
    </message>
</context>
<context>
    <name>JobState</name>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Ignoré</translation>
    </message>
</context>
<context>
    <name>LinkButton</name>
    <message>
        <source>Could not open &quot;%1&quot;.</source>
        <translation>Impossible d’ouvrir «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>1. Import your audio or video files with drag and drop</source>
        <translation>1. Importez vos fichiers audio ou vidéo par glisser-déposer</translation>
    </message>
    <message>
        <source>2. Output settings</source>
        <translation>2. Paramètres de sortie</translation>
    </message>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane est une application de conversion multimédia simple d’emploi, qui convertit vos fichiers vidéo et audio entre MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Ajout fichier</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ajout dossier</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>&amp;Mode:</source>
        <translation>&amp;Mode&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format&#xa0;:</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>&amp;Save to:</source>
        <translation>&amp;Dossier&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Beside each source</source>
        <translation>À côté des &amp;sources</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convertir</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>Aide (F1)</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>À propos de Quorvane</translation>
    </message>
    <message>
        <source>Add File (Ctrl+O)</source>
        <translation>Ajouter un fichier (Ctrl+O)</translation>
    </message>
    <message>
        <source>Add every file of a folder (Ctrl+Shift+O)</source>
        <translation>Ajouter tous les fichiers d’un dossier (Ctrl+Maj+O)</translation>
    </message>
    <message>
        <source>Remove the selected files (Delete)</source>
        <translation>Retirer les fichiers sélectionnés (Suppr)</translation>
    </message>
    <message>
        <source>Convert (Ctrl+Enter)</source>
        <translation>Convertir (Ctrl+Entrée)</translation>
    </message>
    <message>
        <source>Conversions at once and other choices</source>
        <translation>Conversions simultanées et autres choix</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Choisir le dossier de sortie</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Fichiers à convertir</translation>
    </message>
    <message>
        <source>Files are still being converted. Stop the conversions and quit?</source>
        <translation>Des conversions sont encore en cours. Les arrêter et quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Arrêter et quitter</translation>
    </message>
    <message>
        <source>Keep Converting</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Put each output in its source&apos;s own folder</source>
        <translation>Placer chaque sortie dans le dossier de sa source</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stop the conversions (Ctrl+Enter)</source>
        <translation>Arrêter les conversions (Ctrl+Entrée)</translation>
    </message>
    <message>
        <source>no files found.</source>
        <translation>Aucun fichier trouvé.</translation>
    </message>
    <message numerus="yes">
        <source>%n files added</source>
        <translation>
            <numerusform>%n fichier ajouté</numerusform>
            <numerusform>%n fichiers ajoutés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n skipped (not audio or video)</source>
        <translation>
            <numerusform>%1, %n ignoré (ni audio ni vidéo)</numerusform>
            <numerusform>%1, %n ignorés (ni audio ni vidéo)</numerusform>
        </translation>
    </message>
    <message>
        <source>This file format is not supported! %1</source>
        <translation>Format de fichier non pris en charge&#xa0;! %1</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Congratulations! All your video/audio conversions are complete!</source>
        <translation>Félicitations&#xa0;! Toutes vos conversions vidéo/audio sont terminées&#xa0;!</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 conversions failed.</source>
        <translation>
            <numerusform>%n conversion sur %1 a échoué.</numerusform>
            <numerusform>%n conversions sur %1 ont échoué.</numerusform>
        </translation>
    </message>
    <message>
        <source>Please add your audio/video file to the list box!</source>
        <translation>Veuillez ajouter vos fichiers audio/vidéo à la liste&#xa0;!</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Please specify a valid output folder!</source>
        <translation>Veuillez indiquer un dossier de sortie valide&#xa0;!</translation>
    </message>
    <message>
        <source>CreateThread failed!</source>
        <translation>Impossible de démarrer la conversion&#xa0;!</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>&amp;Conversions at once:</source>
        <translation>&amp;Conversions simultanées&#xa0;:</translation>
    </message>
    <message>
        <source>When the output&apos;s &amp;name is taken:</source>
        <translation>Si le &amp;nom de sortie existe déjà&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Keep the source&apos;s date on outputs</source>
        <translation>Conserver la &amp;date de la source</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Add a number</source>
        <translation>Ajouter un numéro</translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation>Ignorer le fichier</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Original</source>
        <translation>D’origine</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personnalisé</translation>
    </message>
    <message>
        <source>No Audio</source>
        <translation>Sans audio</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stéréo</translation>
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
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Profil&#xa0;:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>&amp;Codec:</source>
        <translation>&amp;Codec&#xa0;:</translation>
    </message>
    <message>
        <source>Frame &amp;Size:</source>
        <translation>&amp;Dimensions&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Bitrate:</source>
        <translation>Dé&amp;bit&#xa0;:</translation>
    </message>
    <message>
        <source>kbps</source>
        <translation>kbit/s</translation>
    </message>
    <message>
        <source>Frame &amp;Rate:</source>
        <translation>&amp;Images/s&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Aspect Ratio:</source>
        <translation>P&amp;roportions&#xa0;:</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>C&amp;odec:</source>
        <translation>C&amp;odec&#xa0;:</translation>
    </message>
    <message>
        <source>Sa&amp;mple Rate:</source>
        <translation>&amp;Fréquence&#xa0;:</translation>
    </message>
    <message>
        <source>B&amp;itrate:</source>
        <translation>Débi&amp;t&#xa0;:</translation>
    </message>
    <message>
        <source>C&amp;hannels:</source>
        <translation>Ca&amp;naux&#xa0;:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Video codec</source>
        <translation>Codec vidéo</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Width in pixels</source>
        <translation>Largeur en pixels</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Hauteur</translation>
    </message>
    <message>
        <source>Height in pixels</source>
        <translation>Hauteur en pixels</translation>
    </message>
    <message>
        <source>Video bitrate</source>
        <translation>Débit vidéo</translation>
    </message>
    <message>
        <source>Audio codec</source>
        <translation>Codec audio</translation>
    </message>
    <message>
        <source>Audio bitrate</source>
        <translation>Débit audio</translation>
    </message>
</context>
<context>
    <name>Skin</name>
    <message>
        <source>Video and audio converter</source>
        <translation>Convertisseur audio et vidéo</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
</context>
<context>
    <name>SkinButton</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Up</source>
        <translation>Haut</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Bas</translation>
    </message>
</context>
</TS>
