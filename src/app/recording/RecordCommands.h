#pragma once

class QWidget;
class ZVSoundDocument;

/// Gives a document window its commands to record into the document, which the window then owns, and the
/// record button of its transport bar.
void equipForRecording(QWidget& window, ZVSoundDocument& document);

/// What the record button records: into the selection, onto a new track, or into a new file.
enum class RecordKind { Selection = 1, NewTrack = 2, NewFile = 3 };

/// A choice of 1 or more is kept and chosen; any other repeats the choice kept last.
RecordKind recordKindFor(int choice);
