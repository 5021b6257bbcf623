<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane es una aplicación de conversión multimedia fácil de usar que le permite convertir archivos de vídeo y audio entre MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</translation>
    </message>
    <message>
        <source>Home Page:</source>
        <translation>Sitio web:</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Correo:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Quorvane logo</source>
        <translation>Logotipo de Quorvane</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>Acerca de Quorvane</translation>
    </message>
    <message>
        <source>(version %1)</source>
        <translation>(versión %1)</translation>
    </message>
    <message>
        <source>Warning: this program is protected by copyright law. Unauthorised copying or distribution of it is not permitted.</source>
        <translation>Advertencia: este programa está protegido por la ley de derechos de autor. No se permite copiarlo ni distribuirlo sin autorización.</translation>
    </message>
</context>
<context>
    <name>BatchDesktopReport</name>
    <message>
        <source>No files converted</source>
        <translation>Ningún archivo convertido</translation>
    </message>
    <message numerus="yes">
        <source>%n files converted</source>
        <translation>
            <numerusform>%n archivo convertido</numerusform>
            <numerusform>%n archivos convertidos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n con error</numerusform>
            <numerusform>%1, %n con error</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Conversión terminada</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
</context>
<context>
    <name>CompletionDialog</name>
    <message>
        <source>Open Output Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Files that failed</source>
        <translation>Archivos con error</translation>
    </message>
    <message>
        <source>Congratulations</source>
        <translation>Enhorabuena</translation>
    </message>
</context>
<context>
    <name>Formats</name>
    <message>
        <source>Video</source>
        <translation>Vídeo</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>Online Video</source>
        <translation>Vídeo en línea</translation>
    </message>
    <message>
        <source>HTML5 Embed Video</source>
        <translation>Vídeo HTML5 incrustado</translation>
    </message>
    <message>
        <source>MPEG-4 Video Files (*.mp4)</source>
        <translation>Archivos de vídeo MPEG-4 (*.mp4)</translation>
    </message>
    <message>
        <source>AVI Files (*.avi)</source>
        <translation>Archivos AVI (*.avi)</translation>
    </message>
    <message>
        <source>Flash Video (*.flv)</source>
        <translation>Vídeo Flash (*.flv)</translation>
    </message>
    <message>
        <source>MPEG-1/2 Video Files (*.mpg)</source>
        <translation>Archivos de vídeo MPEG-1/2 (*.mpg)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wmv)</source>
        <translation>Archivos Windows Media (*.wmv)</translation>
    </message>
    <message>
        <source>QuickTime Files (*.mov)</source>
        <translation>Archivos QuickTime (*.mov)</translation>
    </message>
    <message>
        <source>3GPP Files (*.3gp)</source>
        <translation>Archivos 3GPP (*.3gp)</translation>
    </message>
    <message>
        <source>Flash Movie (*.swf)</source>
        <translation>Película Flash (*.swf)</translation>
    </message>
    <message>
        <source>Blu-ray Video (*.m2ts)</source>
        <translation>Vídeo Blu-ray (*.m2ts)</translation>
    </message>
    <message>
        <source>Real Media (*.rm)</source>
        <translation>Real Media (*.rm)</translation>
    </message>
    <message>
        <source>Matroska Video Files (*.mkv)</source>
        <translation>Archivos de vídeo Matroska (*.mkv)</translation>
    </message>
    <message>
        <source>Transport Steam Format (*.ts)</source>
        <translation>Formato de flujo de transporte (*.ts)</translation>
    </message>
    <message>
        <source>Advance Streaming Format (*.asf)</source>
        <translation>Formato avanzado de transmisión (*.asf)</translation>
    </message>
    <message>
        <source>Digital Video Files (*.dv)</source>
        <translation>Archivos de vídeo digital (*.dv)</translation>
    </message>
    <message>
        <source>DVD Video (*.vob)</source>
        <translation>Vídeo DVD (*.vob)</translation>
    </message>
    <message>
        <source>WebM Files (*.webm)</source>
        <translation>Archivos WebM (*.webm)</translation>
    </message>
    <message>
        <source>Ogg Media Files (*.ogv)</source>
        <translation>Archivos multimedia Ogg (*.ogv)</translation>
    </message>
    <message>
        <source>MP3 Files (*.mp3)</source>
        <translation>Archivos MP3 (*.mp3)</translation>
    </message>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>Archivos WAV (*.wav)</translation>
    </message>
    <message>
        <source>AAC Files (*.aac)</source>
        <translation>Archivos AAC (*.aac)</translation>
    </message>
    <message>
        <source>AC3 Files (*.ac3)</source>
        <translation>Archivos AC3 (*.ac3)</translation>
    </message>
    <message>
        <source>MPEG-4 Audio Files (*.m4a)</source>
        <translation>Archivos de audio MPEG-4 (*.m4a)</translation>
    </message>
    <message>
        <source>Windows Media Files (*.wma)</source>
        <translation>Archivos Windows Media (*.wma)</translation>
    </message>
    <message>
        <source>Ogg Vorbis Files (*.ogg)</source>
        <translation>Archivos Ogg Vorbis (*.ogg)</translation>
    </message>
    <message>
        <source>MP2 Files (*.mp2)</source>
        <translation>Archivos MP2 (*.mp2)</translation>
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
        <translation>Archivos FLAC (*.flac)</translation>
    </message>
    <message>
        <source>HTML5 MP4 Video (*.mp4)</source>
        <translation>Vídeo MP4 HTML5 (*.mp4)</translation>
    </message>
    <message>
        <source>HTML5 WebM Video (*.webm)</source>
        <translation>Vídeo WebM HTML5 (*.webm)</translation>
    </message>
    <message>
        <source>HTML5 OGG Video (*.ogv)</source>
        <translation>Vídeo OGG HTML5 (*.ogv)</translation>
    </message>
    <message>
        <source>All Supported Files</source>
        <translation>Todos los archivos compatibles</translation>
    </message>
    <message>
        <source>Real Media (*.rmvb)</source>
        <translation>Real Media (*.rmvb)</translation>
    </message>
    <message>
        <source>AVCHD Files (*.mts)</source>
        <translation>Archivos AVCHD (*.mts)</translation>
    </message>
</context>
<context>
    <name>JobState</name>
    <message>
        <source>Done</source>
        <translation>Completado</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Omitido</translation>
    </message>
</context>
<context>
    <name>LinkButton</name>
    <message>
        <source>Could not open &quot;%1&quot;.</source>
        <translation>No se pudo abrir «%1».</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>1. Import your audio or video files with drag and drop</source>
        <translation>1. Importe sus archivos de audio o vídeo arrastrándolos aquí</translation>
    </message>
    <message>
        <source>2. Output settings</source>
        <translation>2. Configuración de salida</translation>
    </message>
    <message>
        <source>Quorvane is an easy-to-use media conversion application, which allows you to convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</source>
        <translation>Quorvane es una aplicación de conversión multimedia fácil de usar que le permite convertir archivos de vídeo y audio entre MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Añadir archivo</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Añadir carpeta</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>&amp;Mode:</source>
        <translation>&amp;Modo:</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Formato:</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Avanzado</translation>
    </message>
    <message>
        <source>&amp;Save to:</source>
        <translation>&amp;Guardar en:</translation>
    </message>
    <message>
        <source>&amp;Beside each source</source>
        <translation>&amp;Junto a cada origen</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convertir</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>Ayuda (F1)</translation>
    </message>
    <message>
        <source>About Quorvane</source>
        <translation>Acerca de Quorvane</translation>
    </message>
    <message>
        <source>Add File (Ctrl+O)</source>
        <translation>Añadir archivos (Ctrl+O)</translation>
    </message>
    <message>
        <source>Add every file of a folder (Ctrl+Shift+O)</source>
        <translation>Añadir todos los archivos de una carpeta (Ctrl+Mayús+O)</translation>
    </message>
    <message>
        <source>Remove the selected files (Delete)</source>
        <translation>Quitar los archivos seleccionados (Supr)</translation>
    </message>
    <message>
        <source>Convert (Ctrl+Enter)</source>
        <translation>Convertir (Ctrl+Intro)</translation>
    </message>
    <message>
        <source>Conversions at once and other choices</source>
        <translation>Conversiones simultáneas y otras opciones</translation>
    </message>
    <message>
        <source>Choose the output folder</source>
        <translation>Elegir la carpeta de salida</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Archivos para convertir</translation>
    </message>
    <message>
        <source>Files are still being converted. Stop the conversions and quit?</source>
        <translation>Todavía se están convirtiendo archivos. ¿Detener las conversiones y salir?</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Detener y salir</translation>
    </message>
    <message>
        <source>Keep Converting</source>
        <translation>Seguir convirtiendo</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Put each output in its source&apos;s own folder</source>
        <translation>Guardar cada archivo convertido junto a su origen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Stop the conversions (Ctrl+Enter)</source>
        <translation>Detener las conversiones (Ctrl+Intro)</translation>
    </message>
    <message>
        <source>no files found.</source>
        <translation>No se encontró ningún archivo.</translation>
    </message>
    <message numerus="yes">
        <source>%n files added</source>
        <translation>
            <numerusform>%n archivo añadido</numerusform>
            <numerusform>%n archivos añadidos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n skipped (not audio or video)</source>
        <translation>
            <numerusform>%1, %n omitido (no es audio ni vídeo)</numerusform>
            <numerusform>%1, %n omitidos (no son audio ni vídeo)</numerusform>
        </translation>
    </message>
    <message>
        <source>This file format is not supported! %1</source>
        <translation>¡Este formato de archivo no es compatible! %1</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Congratulations! All your video/audio conversions are complete!</source>
        <translation>¡Enhorabuena! ¡Todas sus conversiones de vídeo y audio han terminado!</translation>
    </message>
    <message numerus="yes">
        <source>%n of %1 conversions failed.</source>
        <translation>
            <numerusform>Falló %n de %1 conversiones.</numerusform>
            <numerusform>Fallaron %n de %1 conversiones.</numerusform>
        </translation>
    </message>
    <message>
        <source>Please add your audio/video file to the list box!</source>
        <translation>¡Añada algún archivo de audio o vídeo a la lista!</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Please specify a valid output folder!</source>
        <translation>¡Indique una carpeta de salida válida!</translation>
    </message>
    <message>
        <source>CreateThread failed!</source>
        <translation>¡No se pudo iniciar la conversión!</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>&amp;Conversions at once:</source>
        <translation>&amp;Conversiones simultáneas:</translation>
    </message>
    <message>
        <source>When the output&apos;s &amp;name is taken:</source>
        <translation>Si el archivo de salida ya &amp;existe:</translation>
    </message>
    <message>
        <source>&amp;Keep the source&apos;s date on outputs</source>
        <translation>Conservar la &amp;fecha del origen</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>Add a number</source>
        <translation>Añadir un número</translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation>Omitir el archivo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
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
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>No Audio</source>
        <translation>Sin audio</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Estéreo</translation>
    </message>
    <message>
        <source>Surround</source>
        <translation>Envolvente</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Advanced Settings</source>
        <translation>Configuración avanzada</translation>
    </message>
    <message>
        <source>&amp;Preset:</source>
        <translation>&amp;Preajuste:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Vídeo</translation>
    </message>
    <message>
        <source>&amp;Codec:</source>
        <translation>&amp;Códec:</translation>
    </message>
    <message>
        <source>Frame &amp;Size:</source>
        <translation>&amp;Resolución:</translation>
    </message>
    <message>
        <source>&amp;Bitrate:</source>
        <translation>&amp;Tasa de bits:</translation>
    </message>
    <message>
        <source>kbps</source>
        <translation>kbps</translation>
    </message>
    <message>
        <source>Frame &amp;Rate:</source>
        <translation>&amp;FPS:</translation>
    </message>
    <message>
        <source>&amp;Aspect Ratio:</source>
        <translation>&amp;Aspecto:</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>C&amp;odec:</source>
        <translation>Có&amp;dec:</translation>
    </message>
    <message>
        <source>Sa&amp;mple Rate:</source>
        <translation>&amp;Muestreo:</translation>
    </message>
    <message>
        <source>B&amp;itrate:</source>
        <translation>Tasa de &amp;bits:</translation>
    </message>
    <message>
        <source>C&amp;hannels:</source>
        <translation>Ca&amp;nales:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimizar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Video codec</source>
        <translation>Códec de vídeo</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Ancho</translation>
    </message>
    <message>
        <source>Width in pixels</source>
        <translation>Ancho en píxeles</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Alto</translation>
    </message>
    <message>
        <source>Height in pixels</source>
        <translation>Alto en píxeles</translation>
    </message>
    <message>
        <source>Video bitrate</source>
        <translation>Tasa de bits de vídeo</translation>
    </message>
    <message>
        <source>Audio codec</source>
        <translation>Códec de audio</translation>
    </message>
    <message>
        <source>Audio bitrate</source>
        <translation>Tasa de bits de audio</translation>
    </message>
</context>
<context>
    <name>Skin</name>
    <message>
        <source>Video and audio converter</source>
        <translation>Conversor de vídeo y audio</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
</context>
<context>
    <name>SkinButton</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duración</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
</context>
<context>
    <name>UpDownControl</name>
    <message>
        <source>Up</source>
        <translation>Arriba</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Abajo</translation>
    </message>
</context>
</TS>
