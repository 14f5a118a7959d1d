/*
 * Keeps the image list as three parallel vectors of equal length: paths, their root folders and a
 * selection flag. Every member grows, shrinks or reorders all three together. The move members
 * work through Move, which carries an entry's root with it and leaves the entry selected.
 */
#include "imagelist/image_list.h"

namespace imagelist {

void ImageList::Append(const std::string& path, const std::string& root) {
    m_entries.push_back(path);
    m_roots.push_back(root);
    m_selected.push_back(false);
}

void ImageList::Append(const std::vector<std::string>& paths, const std::string& root) {
    for (const std::string& path : paths) Append(path, root);
}

void ImageList::Append(const std::vector<std::string>& paths, const std::vector<std::string>& roots) {
    for (std::size_t i = 0; i < paths.size(); ++i) Append(paths[i], i < roots.size() ? roots[i] : std::string());
}

void ImageList::Replace(std::vector<std::string> paths) {
    // Each new path gets an unselected flag and an empty root, so all three vectors keep the same
    // length.
    m_selected.assign(paths.size(), false);
    m_roots.assign(paths.size(), std::string());
    m_entries = std::move(paths);
}

void ImageList::Clear() {
    m_entries.clear();
    m_roots.clear();
    m_selected.clear();
}

void ImageList::SetSelected(int index, bool selected) {
    if (index >= 0 && index < Count()) m_selected[static_cast<std::size_t>(index)] = selected;
}

void ImageList::SelectAll(bool selected) { m_selected.assign(m_entries.size(), selected); }

std::optional<int> ImageList::Current() const {
    for (int i = 0; i < Count(); ++i)
        if (Selected(i)) return i;
    return std::nullopt;
}

void ImageList::RemoveSelected() {
    if (!Current()) return;
    std::vector<std::string> kept, roots;
    for (int i = 0; i < Count(); ++i)
        if (!Selected(i)) {
            kept.push_back(Entry(i));
            roots.push_back(m_roots[static_cast<std::size_t>(i)]);
        }
    Replace(std::move(kept));
    // Replace emptied the roots; the kept roots go back in the same order as the kept entries.
    m_roots = std::move(roots);
}

void ImageList::Move(int from, int to) {
    // There is no bounds check: from and to must both be valid, and to is counted after the entry
    // at from has been taken out.
    std::string caption = std::move(m_entries[static_cast<std::size_t>(from)]);
    std::string root = std::move(m_roots[static_cast<std::size_t>(from)]);
    m_entries.erase(m_entries.begin() + from);
    m_roots.erase(m_roots.begin() + from);
    m_selected.erase(m_selected.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(caption));
    m_roots.insert(m_roots.begin() + to, std::move(root));
    m_selected.insert(m_selected.begin() + to, true);
}

void ImageList::MoveUp() {
    // Scanning downward, a selected entry trades places with the one above it and is not met
    // again, so selected rows 2 and 4 end at 1 and 3; row 0 never moves.
    for (int i = 1; i < Count(); ++i)
        if (Selected(i)) Move(i, i - 1);
}

void ImageList::MoveDown() {
    for (int i = Count() - 2; i >= 0; --i)
        if (Selected(i)) Move(i, i + 1);
}

void ImageList::MoveToTop() {
    int moved = 0;
    // An entry taken from i and put at moved, which is never past i, leaves later indexes
    // unchanged, so selected rows 1 and 3 end at 0 and 1 in their order.
    for (int i = 0; i < Count(); ++i)
        if (Selected(i)) Move(i, moved++);
}

void ImageList::MoveToBottom() {
    // The target is the count after the deletion minus the entries already moved.
    int moved = 0;
    // With five entries and rows 1 and 3 selected, row 3 goes to 4 and then row 1 goes to 3,
    // keeping their order.
    for (int i = Count() - 1; i >= 0; --i)
        if (Selected(i)) Move(i, Count() - 1 - moved++);
}

std::string ImageList::CountText() const {
    return m_entries.empty() ? "No Files in List" : std::to_string(m_entries.size()) + " Files in List";
}

}  // namespace imagelist
