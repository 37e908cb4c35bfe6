#pragma once

#include <QTreeView>

/// A plain list of rows, from which the Delete key removes the selected ones.
class ZVTableView : public QTreeView {
    Q_OBJECT

public:
    explicit ZVTableView(QWidget* parent = nullptr);

    /// What the table says while it has no rows.
    void setPlaceholderText(const QString& text);

signals:
    void clearRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasRows() const;

    QString placeholderText_;
};
