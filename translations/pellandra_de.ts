<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="de_DE">
<context>
    <name>BurnSteps</name>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="110" />
        <source>Device is not ready</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="110" />
        <source>Device is ready</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="119" />
        <location filename="../src/burn/BurnJob.cpp" line="157" />
        <source>Write speed %1 KB/s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="121" />
        <source>Cannot set CD/DVD speed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="122" />
        <source>Cannot set write speed %1 KB/s</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="130" />
        <source>Erasing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="135" />
        <source>Cannot erase media</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="141" />
        <source>Erasing successfully completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="187" />
        <source>There is not enough free space on the media.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="188" />
        <source>There is not enough free space on the media</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="203" />
        <source>Writing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="204" />
        <source>Writing data (Test Mode)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="204" />
        <source>Writing data</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="208" />
        <source>Cannot write to media</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="209" />
        <source>Writing successfully completed (Test Mode)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="210" />
        <source>Writing successfully completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="220" />
        <source>Finalizing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="221" />
        <source>Closing session (for disc to be readable on all systems).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="222" />
        <source>Finalizing disc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="225" />
        <source>Cannot finalize disc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="225" />
        <source>Disc finalized</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="232" />
        <source>Verifying</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="238" />
        <source>Verifying failure</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="238" />
        <source>Verifying successfully completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="246" />
        <source>Ejecting</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="246" />
        <location filename="../src/burn/BurnJob.cpp" line="247" />
        <source>Ejecting disc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="251" />
        <source>Disc ejected</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="255" />
        <location filename="../src/burn/BurnJob.cpp" line="257" />
        <source>Cannot eject disc</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DiscEngine</name>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="22" />
        <source>The recorder is not open</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="33" />
        <source>There is no built file system tree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="38" />
        <source>There is no such file system tree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="43" />
        <source>The parent folder is missing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="48" />
        <source>No place was given for the result</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="83" />
        <source>The recorder cannot tell where the free space on this disc starts (%1), and the disc holds data: nothing was written. Erase it or insert a blank disc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="92" />
        <source>A UDF disc is written in one piece from its first sector, and this disc already holds data: erase it or insert a blank disc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="120" />
        <location filename="../src/engine/Recorder.cpp" line="68" />
        <source>There is no such recorder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="145" />
        <source>Real recorders are not available: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="390" />
        <source>The file system tree could not be made</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="476" />
        <source>There is no such UDF folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="540" />
        <source>The time stamp is missing</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="542" />
        <source>This UDF folder tree already has a volume</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscEngine.cpp" line="567" />
        <source>There is no such UDF volume</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/ImageTree.cpp" line="71" />
        <source>Verification failed: block %1 differs from the sources</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/ImageTree.cpp" line="84" />
        <source>The operation was cancelled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/IsoTree.cpp" line="144" />
        <source>Image built is TRUE already</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/IsoTree.cpp" line="240" />
        <source>The image could not be produced</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="72" />
        <source>The recorder did not report its next track</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="106" />
        <source>Medium not present or not ready</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="114" />
        <source>The medium cannot be erased</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="222" />
        <source>The image %1 could not be opened</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="282" />
        <source>%1 is not a recorder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRecorder.cpp" line="287" />
        <source>%1 could not be opened (is it in use, or missing read and write access?)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRuntime.cpp" line="14" />
        <source>libisofs could not be started</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRuntime.cpp" line="16" />
        <source>libisofs is older than 1.5.4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRuntime.cpp" line="19" />
        <source>libburn could not be started</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnRuntime.cpp" line="23" />
        <source>libburn is older than 1.5.4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/UdfImage.cpp" line="131" />
        <source>the folders and file entries</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/UdfImage.cpp" line="132" />
        <source>the volume descriptors</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ImageAssembly</name>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="57" />
        <source>You have file with too long name:
%1
Operation will be cancelled.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="59" />
        <source>You have a file which path exceeds 256 symbols (max):
%1
Operation cancelled.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="73" />
        <source>Cannot create ISO9660JolietFileTree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="76" />
        <source>ISO9660JolietFileTree created</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="77" />
        <source>Assembling ISO9660JolietFileTree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="83" />
        <location filename="../src/burn/UdfAssembly.cpp" line="109" />
        <source>Operation cancelled by user</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="110" />
        <location filename="../src/burn/Assembly.cpp" line="125" />
        <location filename="../src/burn/Assembly.cpp" line="130" />
        <location filename="../src/burn/Assembly.cpp" line="144" />
        <location filename="../src/burn/Assembly.cpp" line="154" />
        <source>Cannot assembly ISO9660JolietFileTree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="129" />
        <source>Cannot add file: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="168" />
        <source>Cancelled by user</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/UdfAssembly.cpp" line="62" />
        <location filename="../src/burn/UdfAssembly.cpp" line="119" />
        <source>Cannot assembly UDF File Tree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/UdfAssembly.cpp" line="71" />
        <source>Assembling UDF File Tree</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SafeWrite</name>
    <message>
        <location filename="../src/platform/SafeWrite.cpp" line="11" />
        <source>only %1 of %2 bytes could be written</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>additem_thread</name>
    <message>
        <location filename="../src/compilation/additem_thread.cpp" line="76" />
        <source>Left out %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/compilation/additem_thread.cpp" line="119" />
        <source>Skipped %1: the folder is inside itself (through a link or a mount), so its contents are already on the way</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/compilation/additem_thread.cpp" line="138" />
        <source>its contents cannot be read (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/compilation/additem_thread.cpp" line="148" />
        <source>Skipped %1: its name is not valid in this system's character encoding</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>assembly</name>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="54" />
        <source>%1: the name is longer than the %2 characters Joliet holds; Windows shows it shortened</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="59" />
        <source>%1: Joliet cannot hold some of its characters; Windows shows it as "%2"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="74" />
        <source>File: %1 does not exist</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="76" />
        <source>Left out %1: it is a folder now, not a file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="78" />
        <source>Left out %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/AssemblyItems.h" line="82" />
        <source>Left out %1: it cannot be read (%2)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>cd_devices</name>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="30" />
        <source>Assembling successfully completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/Assembly.cpp" line="33" />
        <source>Cannot assembly UDF File Tree</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="269" />
        <source>There is no such recorder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="270" />
        <location filename="../src/burn/BurnJob.cpp" line="284" />
        <source>Cannot create device</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="289" />
        <source>Device created</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/burn/BurnJob.cpp" line="320" />
        <source>Operation cancelled by user</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>engine</name>
    <message>
        <location filename="../src/engine/IsoFileStream.cpp" line="69" />
        <source>not a regular file any more</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/IsoFileStream.cpp" line="71" />
        <source>the file changed size after it was added (%1 bytes then, %2 now)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/IsoFileStream.cpp" line="119" />
        <source>the file became shorter after it was added</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnJobs.cpp" line="61" />
        <source>The image could not be handed to the recorder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnJobs.cpp" line="76" />
        <source>The recorder cannot write this medium: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnJobs.cpp" line="126" />
        <location filename="../src/engine/VirtualRecorder.cpp" line="108" />
        <source>The operation was cancelled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/LibburnJobs.cpp" line="127" />
        <source>The recorder could not write the image</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="35" />
        <source>"%1" must be a text</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="48" />
        <source>"%1" must be a whole number from %2 to %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="60" />
        <source>"%1" must be a list of numbers</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="87" />
        <source>"fail" must map operation names to error texts</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="91" />
        <source>"fail" names an unknown operation "%1" (known: %2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="94" />
        <source>"fail": the error text of "%1" must be a text</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="118" />
        <source>"usedBytes" must be a multiple of 2048</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="129" />
        <source>"image" must name the image file to write (or "imageFolder" the folder of images)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="147" />
        <source>Virtual recorders from %1 ignored: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="171" />
        <source>not valid JSON at byte %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="176" />
        <source>the top level must be an object with a "drives" list</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="182" />
        <source>recorder %1 is not an object</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="187" />
        <source>recorder %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="198" />
        <source>it is not a regular file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="201" />
        <source>cannot read the file (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="205" />
        <source>the file is larger than %1 bytes</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>engine::ImageLock</name>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="296" />
        <source>Cannot open the image %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="302" />
        <source>The recorder is busy: another program is writing %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>engine::VirtualDriveSpec</name>
    <message>
        <location filename="../src/engine/VirtualDriveConfig.cpp" line="77" />
        <source>"backend" must be "virtual" or "libburn", not "%1"</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>engine::VirtualRecorder</name>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="142" />
        <source>Medium not present</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="153" />
        <source>The medium cannot be erased</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="163" />
        <source>The image does not fit on the medium</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="190" />
        <location filename="../src/engine/VirtualRecorder.cpp" line="223" />
        <location filename="../src/engine/VirtualRecorder.cpp" line="229" />
        <location filename="../src/engine/VirtualRecorder.cpp" line="279" />
        <source>Cannot write the image %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="236" />
        <source>Image written to %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="261" />
        <source>The %1 in the recorder cannot be written</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="265" />
        <source>This %1 already holds data, and a new session behind it would not be seen: choose Erase Media to overwrite it</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/VirtualRecorder.cpp" line="334" />
        <source>Cannot read the image %1: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>load_thread</name>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="59" />
        <source>%1 nests folders deeper than %2 levels, more than any disc can hold</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="82" />
        <source>the line is longer than any path this system allows</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="93" />
        <source>Left out %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="103" />
        <source>File not found %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="109" />
        <source>it is a folder, not a file</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="121" />
        <source>an item named %1 is already in that folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/collections/load_thread.cpp" line="141" />
        <source>a file of that name is already in that folder; the folder and its contents were left out</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../src/ui/Startup.cpp" line="21" />
        <source>Tessaro Data CD/DVD/Blu-ray Vadidu</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/Startup.cpp" line="80" />
        <source>Keys /ADD and /FILE cannot be combined.</source>
        <translation>Die Schalter /ADD und /FILE können nicht zusammen verwendet werden.</translation>
    </message>
</context>
<context>
    <name>make_newFolder</name>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="17" />
        <source>Rename Folder</source>
        <translation>Ordner umbenennen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="20" />
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="47" />
        <source>create</source>
        <translation>erstellen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="47" />
        <source>rename</source>
        <translation>umbenennen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="48" />
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.cpp" line="49" />
        <source>Cannot %2 %1:
A item with the name you specified already exists.
Specify a different name.</source>
        <translation>%1 kann nicht %2 werden:
Ein Element mit diesem Namen ist bereits vorhanden.
Bitte einen anderen Namen wählen.</translation>
    </message>
</context>
<context>
    <name>make_newFolderClass</name>
    <message>
        <location filename="../src/ui/make_newFolder.ui" line="8" />
        <source>Create New Folder</source>
        <translation>Neuen Ordner erstellen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.ui" line="24" />
        <source>Create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <location filename="../src/ui/make_newFolder.ui" line="28" />
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>media</name>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="12" />
        <source>Unknown</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="12" />
        <location filename="../src/engine/DiscTypes.cpp" line="17" />
        <source>CD-ROM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="13" />
        <location filename="../src/engine/DiscTypes.cpp" line="17" />
        <source>CD-R</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="13" />
        <location filename="../src/engine/DiscTypes.cpp" line="18" />
        <source>CD-RW</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="14" />
        <source>DVD-ROM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="14" />
        <source>DVD-R</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="15" />
        <source>DVD-RAM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="15" />
        <location filename="../src/engine/DiscTypes.cpp" line="16" />
        <source>DVD-RW</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="16" />
        <source>DVD+RW</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="18" />
        <source>DVD+R</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="19" />
        <source>Empty</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="19" />
        <source>DVD+R DL</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="20" />
        <source>DVD-R DL</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="20" />
        <source>BD-ROM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="21" />
        <source>BD-R</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="21" />
        <source>BD-RE</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="22" />
        <source>HD-DVD-ROM</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="22" />
        <source>HD-DVD-R</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/engine/DiscTypes.cpp" line="23" />
        <source>HD-DVD-RW</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>myTreeWidgetClass</name>
    <message>
        <location filename="../src/compilation/Compilation.cpp" line="102" />
        <source>Root of the File Tree (%1)</source>
        <translation>Wurzel der Zusammenstellung (%1)</translation>
    </message>
</context>
<context>
    <name>qorvPellandra</name>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="50" />
        <source>Ignored dropped links that are not local files: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="106" />
        <source>Stopping: the program received signal %1 (%2)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="149" />
        <location filename="../src/ui/qorvPellandra.cpp" line="321" />
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="151" />
        <source>About Pellandra</source>
        <translation>Über Pellandra</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="153" />
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="153" />
        <source>F1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="155" />
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="157" />
        <source>Add file</source>
        <translation>Datei hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="159" />
        <source>Add folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="161" />
        <source>Rename folder</source>
        <translation>Ordner umbenennen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="162" />
        <source>F6</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="163" />
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="163" />
        <source>Del</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="166" />
        <source>Add existing folder</source>
        <translation>Vorhandenen Ordner hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="166" />
        <source>Ins</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="169" />
        <source>Create new folder</source>
        <translation>Neuen Ordner erstellen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="170" />
        <source>Load collection</source>
        <translation>Sammlung laden</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="171" />
        <source>Ctrl+L</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="172" />
        <source>Save collection</source>
        <translation>Sammlung speichern</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="173" />
        <source>Ctrl+S</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="227" />
        <source>Pellandra %1, free software under the GNU GPL version 3 or later</source>
        <translation>Pellandra %1, freie Software unter der GNU GPL Version 3 oder später</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="317" />
        <source>For more information visit </source>
        <translation>Mehr dazu auf </translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.cpp" line="319" />
        <source>the licence page</source>
        <translation>der Lizenzseite</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="32" />
        <source>Nothing to burn</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="32" />
        <source>Nothing to burn.</source>
        <translation>Nichts zu brennen.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="37" />
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="117" />
        <source>No devices being found</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="37" />
        <source>No devices being found.</source>
        <translation>Keine Brenner gefunden.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="39" />
        <source>No media inserted</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="39" />
        <source>No media inserted.</source>
        <translation>Kein Medium eingelegt.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="42" />
        <source>There is not enough free space on the media</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="43" />
        <source>There is not enough free space on the media.</source>
        <translation>Auf dem Medium ist nicht genug Platz frei.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="53" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="151" />
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="71" />
        <source>Assembling UDF File Tree</source>
        <translation>UDF-Dateisystem wird zusammengestellt</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="72" />
        <source>Assembling ISO9660JolietFileTree</source>
        <translation>ISO9660/Joliet-Dateisystem wird zusammengestellt</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="95" />
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="139" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="85" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="91" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="141" />
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="147" />
        <source> (Test Mode)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="148" />
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="160" />
        <source>Burning successfully completed</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="151" />
        <source>1 file was left out; see above</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="152" />
        <source>%1 files were left out; see above</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_burn.cpp" line="160" />
        <source>Congratulation</source>
        <translation>Glückwunsch</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="27" />
        <source>Burn collection (*.[cC][dD][bB])</source>
        <translation>Brennsammlung (*.[cC][dD][bB])</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="53" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="61" />
        <source>Save File As</source>
        <translation>Datei speichern unter</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="62" />
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 ist bereits vorhanden.
Soll die Datei ersetzt werden?</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="68" />
        <source>Saving Items to a File</source>
        <translation>Elemente werden in eine Datei gespeichert</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="82" />
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="153" />
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="82" />
        <source>Successfully saved to:
%1</source>
        <translation>Erfolgreich gespeichert in:
%1</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="86" />
        <source>Cannot save to:
%1

The name of %2 holds a line break, which a collection file cannot keep. Nothing was written.</source>
        <translation>Speichern nicht möglich:
%1

Der Name von %2 enthält einen Zeilenumbruch, den eine Sammlungsdatei nicht aufnehmen kann. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="91" />
        <source>Cannot save to:
%1</source>
        <translation>Speichern nicht möglich:
%1</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="99" />
        <source>Open File</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="108" />
        <source>Current File Tree will be cleared</source>
        <translation>Die Zusammenstellung wird geleert</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="109" />
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="186" />
        <source>Are you sure you want to clear the File Tree?</source>
        <translation>Soll die Zusammenstellung wirklich geleert werden?</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="119" />
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="78" />
        <source>Adding items to the File Tree</source>
        <translation>Elemente werden hinzugefügt</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="137" />
        <source>Cannot load from: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="141" />
        <source>Cannot load from:
%1</source>
        <translation>Laden nicht möglich:
%1</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="151" />
        <source>Some files were not found</source>
        <translation>Einige Dateien wurden nicht gefunden</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_collections.cpp" line="153" />
        <source>Successfully loaded from:
%1</source>
        <translation>Erfolgreich geladen aus:
%1</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="88" />
        <source>Add Files</source>
        <translation>Dateien hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="88" />
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="102" />
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="103" />
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="106" />
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="137" />
        <source>Cannot copy: %1
A item with the name you specified already exists. Copying will be cancelled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="141" />
        <source>Conflict</source>
        <translation>Konflikt</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="142" />
        <source>Cannot copy: %1
A item with the name you specified already exists.
Copying will be cancelled.</source>
        <translation>Kopieren nicht möglich: %1
Ein Element mit diesem Namen ist bereits vorhanden.
Das Kopieren wird abgebrochen.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="187" />
        <source>Are you sure you want to remove the selected items
from the File Tree?</source>
        <translation>Sollen die gewählten Elemente wirklich
aus der Zusammenstellung entfernt werden?</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="188" />
        <source>Deleting</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_compilation.cpp" line="193" />
        <source>Deleting items from the File Tree</source>
        <translation>Elemente werden entfernt</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="60" />
        <source>Scanning devices</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="61" />
        <source>Initializing...</source>
        <translation>Vorbereitung …</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="61" />
        <source>Looking for CD/DVD/Blu-ray Devices</source>
        <translation>Suche nach CD/DVD/Blu-ray-Brennern</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="80" />
        <source>Scanning complete. (%1 Transport)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="81" />
        <source>No devices being found. (%1 Transport)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="118" />
        <source>No CD/DVD/Blu-ray devices found.
Make sure that burner is plugged in and turned on.
Or select other transport and refresh device list.</source>
        <translation>Keine CD/DVD/Blu-ray-Brenner gefunden.
Bitte prüfen, ob der Brenner angeschlossen und eingeschaltet ist,
oder eine andere Übertragungsart wählen und die Liste aktualisieren.</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="174" />
        <source>There is no recorder number "%1" (/VADIDU=); the recorders here are: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="176" />
        <source>none</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="184" />
        <source>Unknown argument: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="193" />
        <source>Unknown arguments</source>
        <translation>Unbekannte Argumente</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra_devices.cpp" line="274" />
        <source>Auto-Select</source>
        <translation>Automatisch</translation>
    </message>
</context>
<context>
    <name>qorvPellandraClass</name>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="12" />
        <source>Tessaro Data CD/DVD/Blu-ray Vadidu</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="39" />
        <source>Target</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="50" />
        <source>Transport</source>
        <translation>Übertragung</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="59" />
        <source>&lt;B&gt;ASPI - Advanced SCSI Programming Interface&lt;/b&gt;&lt;p style="margin-top:0px;margin-bottom:0px"&gt;This transport is primarily intended for Windows 9x systems&lt;/p&gt;&lt;p style="margin-bottom:0px"&gt;&lt;B&gt;SPTD - SCSI Pass Through Direct&lt;/b&gt;&lt;/p&gt;&lt;p style="margin-top:0px;margin-bottom:0px"&gt;This transport is preferrable for Windows NT-based systems (NT4/2000/XP/2003/Vista/2008/Windows 7). It can't be used for Windows 9x systems (95/98/Me). Requires set of drivers to be installed and machine re-booted. If drivers installed properly – no Administrative rights needed for user to burn data.&lt;/p&gt;&lt;p style="margin-bottom:0px"&gt;&lt;B&gt;SPTI - SCSI Pass Through Interface&lt;/b&gt;&lt;/p&gt;&lt;p style="margin-top:0px;margin-bottom:0px"&gt;This transport is preferrable for Windows NT-based systems (NT4/2000/XP/2003/Vista/2008/Windows 7). It can't be used for Windows 9x systems (95/98/Me). For XP and earlier versions of Windows – required Administrative rights to be able to burn.&lt;/p&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="61" />
        <source>ASPI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="62" />
        <source>SPTD</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="63" />
        <source>SPTI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="75" />
        <source>Event View</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="85" />
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="92" />
        <source>Disk Label</source>
        <translation>Datenträgername</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="102" />
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="106" />
        <source>ISO9660 + Joliet extensions</source>
        <translation>ISO9660 + Joliet-Erweiterungen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="107" />
        <source>UDF (Universal Disc Format)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="114" />
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="117" />
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="124" />
        <source>File and Folder Path</source>
        <translation>Datei- und Ordnerpfad</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="127" />
        <source>Normal (No Path)</source>
        <translation>Normal (ohne Pfad)</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="128" />
        <source>Keep full Path</source>
        <translation>Vollständigen Pfad behalten</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="136" />
        <source>Burning Action</source>
        <translation>Brennvorgang</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="143" />
        <source>Erase Media</source>
        <translation>Medium löschen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="144" />
        <source>Finalize Media</source>
        <translation>Medium abschließen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="145" />
        <source>Burn in Test mode</source>
        <translation>Im Testmodus brennen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="152" />
        <source>Action after Burning</source>
        <translation>Nach dem Brennen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="159" />
        <source>Verify Data</source>
        <translation>Daten prüfen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="160" />
        <source>Eject Media</source>
        <translation>Medium auswerfen</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="161" />
        <source>Quit Vadidu</source>
        <translation>Vadidu beenden</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="162" />
        <source>Shutdown PC</source>
        <translation>Computer ausschalten</translation>
    </message>
    <message>
        <location filename="../src/ui/qorvPellandra.ui" line="171" />
        <source>Burn Data</source>
        <translation>Daten brennen</translation>
    </message>
</context>
<context>
    <name>wait_form</name>
    <message>
        <location filename="../src/ui/wait_form.cpp" line="84" />
        <source>Canceling...</source>
        <translation>Wird abgebrochen …</translation>
    </message>
</context>
<context>
    <name>wait_formClass</name>
    <message>
        <location filename="../src/ui/wait_form.ui" line="8" />
        <source>wait_form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location filename="../src/ui/wait_form.ui" line="11" />
        <source>Looking for CD/DVD/Blu-ray Devices</source>
        <translation>Suche nach CD/DVD/Blu-ray-Brennern</translation>
    </message>
    <message>
        <location filename="../src/ui/wait_form.ui" line="17" />
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location filename="../src/ui/wait_form.ui" line="21" />
        <source>TextLabel</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>wait_widgetClass</name>
    <message>
        <location filename="../src/ui/wait_widget.ui" line="6" />
        <source>wait_widget</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>