#include "app/window/ZVMetadataController.h"

#include "framework/core/CarriedTags.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/FilePanels.h"
#include "platform/system/UserDefaults.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr auto rowsKey = "ZVMetadataList";
// The fields of a row: the metadata key and the type of its value.
constexpr auto keyField = "pref";
constexpr auto typeField = "type";
constexpr int artworkSize = 96;

} // namespace

std::vector<MetadataRow> metadataRows()
{
    std::vector<MetadataRow> rows;
    for (const QVariant& entry : defaults().value(rowsKey).toList()) {
        const QVariantMap row = entry.toMap();
        if (!row.value(keyField).toString().isEmpty())
            rows.push_back({row.value(keyField).toString(), row.value(typeField).toString()});
    }
    return rows;
}

QString bitrateText(const Metadata& metadata)
{
    const QVariant bitrate = metadata.value(meta::bitrate);
    return bitrate.isValid() ? localized("%@ kbps", bitrate.toString()) : localized("N/A");
}

ZVMetadataController::ZVMetadataController(Metadata metadata, const QString& formatName)
    : ZVGenericModalController("Tags")
    , metadata_(std::move(metadata))
    , rows_(metadataRows())
    , table_(new QTableWidget(int(rows_.size()), 2, this))
    , commentChoice_(new QComboBox(this))
    , comments_(new QPlainTextEdit(this))
    , artwork_(new QLabel(this))
    , clearArtwork_(new QPushButton(localized("Remove Artwork"), this))
{
    table_->setAccessibleName(localized("Tags"));
    table_->setHorizontalHeaderLabels({localized("Tag"), localized("Value")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Typing into a value edits it, so that the keyboard alone fills the sheet.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    for (int n = 0; n < int(rows_.size()); ++n) {
        const MetadataRow& row = rows_[std::size_t(n)];
        auto* label = new QTableWidgetItem(localized(row.key + "-Name"));
        label->setFlags(Qt::ItemIsEnabled);
        table_->setItem(n, 0, label);
        auto* value = new QTableWidgetItem;
        if (row.isText()) {
            value->setText(metadata_.value(row.key).toString());
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        } else {
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            value->setCheckState(metadata_.value(row.key).toBool() ? Qt::Checked : Qt::Unchecked);
        }
        table_->setItem(n, 1, value);
    }
    table_->resizeColumnToContents(0);
    table_->setCurrentCell(0, 1);
    table_->setFocus();
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 1)
            return;
        const MetadataRow& row = rows_[std::size_t(item->row())];
        setValue(row.key,
                 row.isText() ? QVariant(item->text()) : QVariant(item->checkState() == Qt::Checked));
    });
    content().addWidget(table_, 1);

    commentChoice_->addItem(localized("Comment"), 0);
    commentChoice_->addItem(localized("Lyrics"), 1);
    commentChoice_->setAccessibleName(localized("Text shown"));
    connect(commentChoice_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setCommentType(commentChoice_->itemData(index).toInt()); });
    content().addWidget(commentChoice_);
    comments_->setAccessibleName(localized("Comment or lyrics"));
    connect(comments_, &QPlainTextEdit::textChanged, this,
            [this] { setValue(commentType_ > 0 ? meta::lyrics : meta::comment, comments_->toPlainText()); });
    content().addWidget(comments_, 1);

    auto* picture = new QHBoxLayout;
    artwork_->setFixedSize(artworkSize, artworkSize);
    artwork_->setAlignment(Qt::AlignCenter);
    artwork_->setFrameShape(QFrame::StyledPanel);
    artwork_->setAccessibleName(localized("Artwork"));
    picture->addWidget(artwork_);
    auto* choose = new QPushButton(localized("Choose Artwork..."), this);
    connect(choose, &QPushButton::clicked, this, &ZVMetadataController::selectArtwork);
    connect(clearArtwork_, &QPushButton::clicked, this, &ZVMetadataController::clearArtwork);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(choose);
    buttons->addWidget(clearArtwork_);
    if (metadata_.contains(meta::quickTimeMovie)) {
        auto* clearVideo = new QPushButton(localized("Remove Video"), this);
        connect(clearVideo, &QPushButton::clicked, this, [this, clearVideo] {
            setValue(meta::quickTimeMovie, {});
            clearVideo->setEnabled(false);
        });
        buttons->addWidget(clearVideo);
    }
    buttons->addStretch();
    picture->addLayout(buttons);
    auto* file = new QFormLayout;
    file->addRow(localized("Format:"),
                 new QLabel(formatName.isEmpty() ? localized("N/A") : formatName, this));
    file->addRow(localized("Bit rate:"), new QLabel(bitrateText(metadata_), this));
    picture->addLayout(file, 1);
    content().addLayout(picture);

    setCommentType(0);
    showArtwork();
    resize(480, 560);
}

void ZVMetadataController::setCommentType(int type)
{
    commentType_ = type;
    const QString key = type > 0 ? meta::lyrics : meta::comment;
    {
        const QSignalBlocker quiet(comments_);
        comments_->setPlainText(metadata_.value(key).toString());
    }
    comments_->setPlaceholderText(localized(type > 0 ? "Lyrics" : "Comments"));
    const QSignalBlocker quiet(commentChoice_);
    commentChoice_->setCurrentIndex(type > 0 ? 1 : 0);
}

void ZVMetadataController::selectArtwork()
{
    QStringList filters;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        filters << "*." + QString::fromLatin1(suffix);
    const QString path =
        chooseFileToOpen(this, localized("Choose Artwork"), {}, localized("Images (%@)", filters.join(' ')));
    // A file that holds no image leaves the artwork as it was.
    if (!path.isEmpty())
        setArtworkFile(path);
}

bool ZVMetadataController::setArtworkFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (QImage::fromData(bytes).isNull())
        return false;
    setValue(meta::artwork, bytes);
    showArtwork();
    return true;
}

void ZVMetadataController::clearArtwork()
{
    setValue(meta::artwork, {});
    showArtwork();
}

void ZVMetadataController::setValue(const QString& key, const QVariant& value)
{
    const bool empty = !value.isValid()
                       || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                       || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty());
    if (empty) {
        metadata_.remove(key);
        // The sheet shows the first of several values; a tag cleared goes with all of them, lest a
        // further one take its place on saving.
        if (const char* name = carried::nameOf(key.toLatin1().constData()))
            metadata_.remove(carried::keyIn(metadata_, name));
    } else
        metadata_[key] = value;
}

void ZVMetadataController::showArtwork()
{
    const QImage image = QImage::fromData(metadata_.value(meta::artwork).toByteArray());
    if (image.isNull())
        artwork_->setText(localized("No artwork"));
    else
        artwork_->setPixmap(QPixmap::fromImage(
            image.scaled(artworkSize, artworkSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    clearArtwork_->setEnabled(!image.isNull());
}
