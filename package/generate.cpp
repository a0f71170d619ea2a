// Writes the text files of the Max package from the objects' descriptions:
//   package-info.json, init/tonbank-objectmappings.txt,
//   help/NAME.maxhelp, docs/NAME.maxref.xml, examples/*.maxpat,
//   extras/tonbank.maxpat (the overview the package opens with)
// Usage: tonbank-package DIR   (DIR is the package folder, made if needed)
//
// Runs on the build machine; it shares the description tables with the
// module, so pages and patchers say what the objects do.
#include "examples.h"
#include "help_patchers.h"
#include "package_files.h"
#include "reference.h"
#include "text.h"

#include "messages.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
using namespace tbdesc;
using namespace tbpkg;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: tonbank-package DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    bool ok = write_file(dir / "package-info.json", package_info()) &&
              write_file(dir / "init" / "tonbank-objectmappings.txt",
                         mappings()) &&
              write_file(dir / "help" / "tbcapture~.maxhelp", capture_patcher()) &&
              write_file(dir / "help" / "tbreader~.maxhelp", reader_patcher()) &&
              write_file(dir / "help" / "tblooper~.maxhelp", looper_patcher()) &&
              write_file(dir / "examples" / "tonbank-record-and-loop.maxpat",
                         record_and_loop()) &&
              write_file(dir / "examples" / "tonbank-scrub.maxpat", scrub()) &&
              write_file(dir / "extras" / "tonbank.maxpat", overview());
    for (const Object *o : all)
        ok = ok && write_file(dir / "docs" / (std::string(o->name) +
                                              ".maxref.xml"),
                              reference(*o));
    return ok ? 0 : 1;
}
