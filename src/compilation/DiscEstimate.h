#pragma once

// How much of a disc the compilation will take once written, without
// building an image: every file's data in whole 2048-byte sectors, and the
// file system's own structures (volume descriptors, path tables, folder
// records, file entries) worked out from the items' names, the way the
// image writers lay them out. One pass over the items, so it can follow
// every change of the compilation at once. Within a few sectors of the
// written image for ISO9660 + Joliet (Rock Ridge included) and for UDF
// with its ISO 9660 view.

#include "compilation/FileTreeEntryList.h"

// The estimated image size in bytes for `fileSystem` (0 ISO9660 + Joliet,
// 1 UDF).
qint64 estimateDiscBytes(const FileTreeEntryList &entries, int fileSystem);

// "3.1 GB of 4.4 GB": what the disc will take and what the medium holds.
QString discMeterText(qint64 needed, qint64 available);
