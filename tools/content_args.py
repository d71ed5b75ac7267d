"""The command line the sample-content generators share
(tools/make-sample-level.py, tools/make-splash.py): one optional argument,
the content folder to write into, and "--help".
"""
import os
import sys


def content_folder(doc, argv=None):
    """The content folder the command line names, by default content/ beside
    tools/. "--help" prints the generator's usage (the first paragraph of its
    docstring `doc` and its "tools/..." usage line) and exits 0 before
    anything is written. Any other argument that begins with "-" is refused
    with status 2, so that an option is never taken for the folder to write
    into; a folder whose name begins with "-" is given as "./-name". More
    than one folder is refused with status 2 too: only one is written."""
    args = sys.argv[1:] if argv is None else argv
    paragraphs = doc.strip().split("\n\n")
    usage = [line.strip() for line in doc.splitlines() if line.strip().startswith("tools/")]
    text = "usage: " + (usage[0] if usage else "[content folder]") + "\n\n" + paragraphs[0]
    if "--help" in args:
        print(text)
        sys.exit(0)
    for arg in args:
        if arg.startswith("-"):
            sys.stderr.write("unknown option %s (a folder beginning with \"-\" is given as ./%s)\n%s\n"
                             % (arg, arg, text))
            sys.exit(2)
    if len(args) > 1:
        sys.stderr.write("too many arguments: %s (one content folder at most)\n%s\n" % (" ".join(args), text))
        sys.exit(2)
    if args:
        return args[0]
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
