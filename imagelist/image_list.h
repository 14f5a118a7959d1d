#pragma once

#include <optional>
#include <string>
#include <vector>

namespace imagelist {

// The job's input: source paths in processing order, duplicates allowed, with the
// selection of the list control. Each entry also remembers the folder it was added from (none
// for a file added alone), so a run can keep the folder tree below it.
class ImageList {
public:
    int Count() const { return static_cast<int>(m_entries.size()); }
    const std::vector<std::string>& Entries() const { return m_entries; }
    const std::string& Entry(int index) const { return m_entries[static_cast<std::size_t>(index)]; }
    // One per entry: the folder it was found under, or empty.
    const std::vector<std::string>& Roots() const { return m_roots; }

    void Append(const std::string& path, const std::string& root = {});
    void Append(const std::vector<std::string>& paths, const std::string& root = {});
    // Each path with its own root; missing roots count as empty.
    void Append(const std::vector<std::string>& paths, const std::vector<std::string>& roots);
    void Replace(std::vector<std::string> paths);
    void Clear();

    bool Selected(int index) const { return m_selected[static_cast<std::size_t>(index)]; }
    void SetSelected(int index, bool selected);
    void SelectAll(bool selected);
    // The selected entry with the lowest index.
    std::optional<int> Current() const;

    // Deletes every selected entry when there is a current one.
    void RemoveSelected();
    // The four arrow buttons; moved entries stay selected.
    void MoveUp();
    void MoveDown();
    void MoveToTop();
    void MoveToBottom();

    // "No Files in List" or "<n> Files in List".
    std::string CountText() const;

private:
    void Move(int from, int to);

    std::vector<std::string> m_entries;
    std::vector<std::string> m_roots;
    std::vector<bool> m_selected;
};

}  // namespace imagelist
