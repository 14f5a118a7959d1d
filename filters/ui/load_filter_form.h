#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>

class QPushButton;
class QTreeWidget;

namespace filters {

class PresetStore;

// Load Filter: the list of stored presets. Load (or a double click) closes the dialog with the
// current entry as the choice; the opener loads it. Delete removes a preset's two files after
// a question, and refuses the Default preset. The list is read again on every showing.
class TLoadFilterForm final : public QDialog {
    Q_OBJECT
public:
    TLoadFilterForm(const PresetStore& store, QWidget* parent = nullptr);

    // The ".filter" file chosen by the last Load; none after Cancel or a Load with no entry
    // selected.
    const std::optional<std::filesystem::path>& Chosen() const { return m_chosen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ListPresets();
    void LoadClick();
    void DeleteClick();
    // The selected entry's caption, if any.
    std::optional<QString> CurrentName() const;

    const PresetStore& m_store;
    QTreeWidget* m_listView1;
    std::optional<std::filesystem::path> m_chosen;
};

}  // namespace filters
