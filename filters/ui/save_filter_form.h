#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace filters {

class PresetStore;

// Save Filter: a name field over the list of stored presets. Save writes the live chain under
// the typed name (asking before it replaces a preset) and closes; a name that is not a plain
// file name is refused with a message and the dialog stays open. The name field keeps its
// text between showings; the list is read again on every showing.
class TSaveFilterForm final : public QDialog {
    Q_OBJECT
public:
    // Writes the live chain to a ".filter" file and its companion; throws when it cannot.
    using Saver = std::function<void(const std::filesystem::path& filterFile)>;

    TSaveFilterForm(const PresetStore& store, Saver save, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ListPresets();
    void ListView1Click();
    void SaveClick();

    const PresetStore& m_store;
    Saver m_save;
    QLineEdit* m_edit1;
    QTreeWidget* m_listView1;
    QPushButton* m_saveButton;
};

}  // namespace filters
