#pragma once

#include <QString>

#include <vector>

class QBoxLayout;
class QFormLayout;
class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

/// The rows of a pane: a control with its name, and a sentence below that says what it does.
void addExplainedRow(QFormLayout& form, const QString& name, QWidget* control, const QString& explanation);
/// The same for a check box, which carries its own name.
void addExplainedRow(QFormLayout& form, QWidget* checkBox, const QString& explanation);

/// A grey sentence that says what the controls near it do.
QLabel* explanationLabel(const QString& explanation, int width = 0);
/// A pane's outer layout, with a sentence on top.
QBoxLayout* paneLayout(QWidget& view, const QString& introduction);
/// A table of rows to choose one from, with these columns; the first stretches.
void setUpChoiceTable(QTableWidget& table, const QStringList& headers, const QString& accessibleName);
/// Fills a row of such a table with one text a column, bold where the row stands out; the items are the
/// table's, returned in column order for any further touches.
std::vector<QTableWidgetItem*> setChoiceRow(QTableWidget& table, int row, const QStringList& texts,
                                            bool bold);
