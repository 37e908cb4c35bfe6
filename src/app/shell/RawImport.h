#pragma once

#include "platform/codecs/Codecs.h"
#include "platform/devices/DKStreamDescription.h"

#include <QStringList>

#include <optional>

/// How raw sample data is coded, by its index among the choices of the import.
struct RawFormat {
    DKStreamDescription format;
    CodecID codec = codec::linearPCM;
};

/// The indexes that the import offers, in the order of its menu.
const std::vector<int>& rawFormatIndexes();
/// None for an index that is not offered.
std::optional<RawFormat> rawFormat(int index, double sampleRate, int channels);
/// A key of the string table.
const char* rawFormatTitle(int index);

/// The import's settings as stored, brought within the ranges that the dialog allows.
struct RawImportSettings {
    int formatIndex;
    double sampleRate;
    int channels;
    qint64 headerBytes;
};
RawImportSettings rawImportSettings();
/// Stores the settings that lie outside those ranges as they are brought within them, for the dialog.
void bringRawImportSettingsInRange();

/// Asks whether the person means raw data, and then for the files and how they are coded, and starts
/// importing each into a document of its own.
void importRawData();

/// Starts importing the files as the settings say. Throws `ZVError` if a file cannot be read.
void importRawFiles(const QStringList& paths);
