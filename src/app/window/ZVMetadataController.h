#pragma once

#include "framework/core/Metadata.h"
#include "framework/ui/ZVGenericModalController.h"

#include <vector>

/// A row of the tag table: the metadata key it shows, and whether its value is text ("String") or a
/// switch (any other type).
struct MetadataRow {
    QString key;
    QString type;
    bool isText() const { return type == QLatin1String("String"); }
};

/// The rows that the setting `rowsKey` lists, in its order; entries without a key are left out.
std::vector<MetadataRow> metadataRows();

/// "128 kbps", or "N/A" when the metadata has no bit rate.
QString bitrateText(const Metadata& metadata);

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

/// The sheet of a document's tags, its comment or lyrics, its artwork, and what its file was. It edits a
/// copy of the metadata: a text made empty takes its key away. Main thread.
class ZVMetadataController final : public ZVGenericModalController {
    Q_OBJECT

public:
    /// `formatName` is the localized name of the document's file format, or empty.
    ZVMetadataController(Metadata metadata, const QString& formatName);

    const Metadata& metadata() const { return metadata_; }
    /// 0 shows the comment in the text box, 1 the lyrics.
    void setCommentType(int type);
    QTableWidget* table() const { return table_; }
    QPlainTextEdit* commentsField() const { return comments_; }

    /// Asks for a picture file, and takes it as the artwork.
    void selectArtwork();
    /// Takes a picture file as the artwork, if it holds an image; false if not.
    bool setArtworkFile(const QString& path);
    void clearArtwork();

private:
    void setValue(const QString& key, const QVariant& value);
    void showArtwork();

    Metadata metadata_;
    std::vector<MetadataRow> rows_;
    QTableWidget* table_;
    QComboBox* commentChoice_;
    QPlainTextEdit* comments_;
    QLabel* artwork_;
    QPushButton* clearArtwork_;
    int commentType_ = 0;
};
