#!/usr/bin/env python3
"""Check that includes follow the library order.

Usage: check_imports.py [ROOT]      (exit 1 and list the offending includes when any)
       check_imports.py --selftest

Every folder of src/ named in the LEDGORA_SUBSYSTEMS list of ROOT/CMakeLists.txt is one
library, and a library may include headers of its own folder and of folders listed above it
only. A header name must belong to one folder, so that an include names its library plainly.

Inside a library some units sit below others too; UNIT_RULES names them. A lower unit reaches
a higher one through the small interface header it is allowed, never through the higher
unit's own headers.
"""
import os
import re
import sys

# (folder, lower units by base name, headers of the higher unit they must not include)
UNIT_RULES = [
    ("storage", ("ZvBTree", "ZvRecMaps", "ZvDiskIndex"),
     ("ZvShared.h", "ZvShareContext.h", "ZvCursor.h", "ZvContext.h", "ZvCommit.h")),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SUBSYSTEMS = re.compile(r"set\(\s*LEDGORA_SUBSYSTEMS\s+([^)]*)\)", re.S)


def library_order(cmake_text):
    """The folders of the subsystem list, in build order."""
    m = SUBSYSTEMS.search(cmake_text)
    if not m:
        raise ValueError("no LEDGORA_SUBSYSTEMS list in the top-level CMakeLists.txt")
    body = re.sub(r"#[^\n]*", "", m.group(1))
    return body.split()


def sources(folder):
    """The C++ files directly inside folder (a library's own files; sub-folders are libraries)."""
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if n.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(folder, n)))


def check(order, files_of):
    """order: folders in build order; files_of(folder) -> {path: text}. Returns the problems."""
    rank = {f: i for i, f in enumerate(order)}
    owner, problems = {}, []
    texts = {f: files_of(f) for f in order}
    for folder in order:
        for path in texts[folder]:
            name = os.path.basename(path)
            if not name.endswith(".h"):
                continue
            if name in owner and owner[name] != folder:
                problems.append("%s: header name also in src/%s" % (path, owner[name]))
            owner.setdefault(name, folder)
    for folder in order:
        for path, text in texts[folder].items():
            for inc in INCLUDE.findall(text):
                target = owner.get(os.path.basename(inc))
                if target is not None and rank[target] > rank[folder]:
                    problems.append('%s: includes "%s" of src/%s, which is above src/%s'
                                    % (path, inc, target, folder))
    for folder, units, forbidden in UNIT_RULES:
        for path, text in texts.get(folder, {}).items():
            base = os.path.splitext(os.path.basename(path))[0].split("_")[0]
            if base not in units:
                continue
            for inc in INCLUDE.findall(text):
                if os.path.basename(inc) in forbidden:
                    problems.append('%s: includes "%s"; a lower unit reaches the table object '
                                    "through its store interface only" % (path, inc))
    return problems


def read_tree(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        order = library_order(f.read())

    def files_of(folder):
        out = {}
        for p in sources(os.path.join(root, "src", folder)):
            with open(p, encoding="utf-8", errors="replace") as f:
                out[os.path.relpath(p, root)] = f.read()
        return out

    return order, files_of


def selftest():
    order = library_order("set(LEDGORA_SUBSYSTEMS\n  platform\n  core # the core\n  storage\n)")
    assert order == ["platform", "core", "storage"], order
    tree = {
        "platform": {"src/platform/Types.h": "", "src/platform/Bad.cpp": '#include "uCore.h"\n'},
        "core": {"src/core/uCore.h": '#include "Types.h"\n', "src/core/Types.h": ""},
        "storage": {
            "src/storage/ZvShared.h": '#include "uCore.h"\n',
            "src/storage/ZvBTree.cpp": '#include "ZvNodeStore.h"\n#include "ZvShared.h"\n',
            "src/storage/ZvBTree_Part.cpp": '  #  include "ZvShareContext.h"\n',
            "src/storage/ZvCursor.cpp": '#include "ZvShared.h"\n#include <vector>\n',
        },
    }
    got = check(order, lambda f: tree[f])
    want = [
        "src/core/Types.h: header name also in src/platform",
        'src/platform/Bad.cpp: includes "uCore.h" of src/core, which is above src/platform',
        'src/storage/ZvBTree.cpp: includes "ZvShared.h"; a lower unit reaches the table object '
        "through its store interface only",
        'src/storage/ZvBTree_Part.cpp: includes "ZvShareContext.h"; a lower unit reaches the table '
        "object through its store interface only",
    ]
    assert sorted(got) == sorted(want), "\n".join(got)
    print("selftest passed")


def main(argv):
    if argv[1:] == ["--selftest"]:
        selftest()
        return 0
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    order, files_of = read_tree(root)
    problems = check(order, files_of)
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) against the library order" % len(problems))
        return 1
    print("includes follow the order of %d libraries" % len(order))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
