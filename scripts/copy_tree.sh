# Sourced by the package checks: copy_tree FOLDER copies the working tree as
# it is into FOLDER: the files that git tracks or would track, or without git
# (a copy of the tree) all but the build folders. Run from the tree's root.
copy_tree() {
    mkdir -p "$1"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
            done | tar --null -T - -cf -
    else
        tar --exclude='./build*' --exclude=./.git -cf - .
    fi | tar -C "$1" -xf -
}
