// Writes the seed archives of the profile archive target with the
// project's own archive writer, from the settings seeds of the document
// targets: an archive as the export makes it (a profile, its shortcut, the
// custom scripts), one with an older shortcut that the import converts and
// that stands twice (as on two keys), and one whose entry names carry
// folders or leave the folder.
//   profilearchive-seeds SEEDS_DIR OUT_DIR
#include <QDir>
#include <QString>
#include <cstdio>

#include "kprofilearchivewriter.h"

namespace {

struct Entry {
    const char* name;   // the entry's name in the archive
    const char* source; // the seed file below SEEDS_DIR
};

struct Archive {
    const char* name;
    std::initializer_list<Entry> entries;
};

const Archive kArchives[] = {
    {"export.zip",
     {{"Modelling.xml", "fuzz_profile/store_profile.xml"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.xml", "fuzz_function/store_shortcut.xml"},
      {"PexilCustomScripts.xml", "fuzz_customscripts/scripts.xml"}}},
    {"older_shortcut.zip",
     {{"Modelling.xml", "fuzz_profile/store_profile.xml"},
      {"11040000000000000000000000000000.xml", "fuzz_function/kind_1104.xml"},
      {"11040000000000000000000000000000.xml", "fuzz_function/kind_1104.xml"}}},
    {"entry_names.zip",
     {{"sub/dir\\Modelling.def", "fuzz_profile/store_profile.xml"},
      {"../aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.xml", "fuzz_function/store_shortcut.xml"}}},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEEDS_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir seeds(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    for (const Archive& archive : kArchives) {
        ValdruneQt::ProfileArchiveWriter writer(out.filePath(QString::fromLatin1(archive.name)));
        bool written = writer.Open();
        for (const Entry& entry : archive.entries) {
            written = written && writer.AddFile(QString::fromLatin1(entry.name),
                                                seeds.filePath(QString::fromLatin1(entry.source)));
        }
        if (!written || !writer.Commit()) {
            std::fprintf(stderr, "cannot write %s\n", archive.name);
            return 1;
        }
    }
    return 0;
}
