<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BatchDesktopReport</name>
    <message numerus="yes">
        <source>%n files converted</source>
        <translation>
            <numerusform>%n file converted</numerusform>
            <numerusform>%n files converted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n failed</source>
        <translation>
            <numerusform>%1, %n failed</numerusform>
            <numerusform>%1, %n failed</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%n files added</source>
        <translation>
            <numerusform>%n file added</numerusform>
            <numerusform>%n files added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n skipped (not audio or video)</source>
        <translation>
            <numerusform>%1, %n skipped (not audio or video)</numerusform>
            <numerusform>%1, %n skipped (not audio or video)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message numerus="yes">
        <source>%n of %1 conversions failed.</source>
        <translation>
            <numerusform>%n of %1 conversions failed.</numerusform>
            <numerusform>%n of %1 conversions failed.</numerusform>
        </translation>
    </message>
</context>
</TS>
