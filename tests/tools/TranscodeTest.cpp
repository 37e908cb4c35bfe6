#include "app/formats/BuiltInFormats.h"
#include "app/formats/OutsideTools.h"
#include "framework/core/CTempFile.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/Metadata.h"
#include "framework/core/Strings.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/ChildProcess.h"
#include "support/Files.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <csignal>
#include <thread>

namespace {

struct Outcome {
    int status;
    QString errors;
    /// What the save panel would name as lost.
    QStringList losses;
};

Outcome transcode(const QString& input, const QString& output)
{
    // Through our own runner, as the referees, which spares the thread sanitizer a fork.
    ChildProcess tool({.program = TRANSCODE, .arguments = {input, output}, .pipeOutput = true});
    const QString printed = QString::fromUtf8(tool.readAll());
    const int status = tool.wait();
    return {status, tool.errorText(), printed.split('\n', Qt::SkipEmptyParts)};
}

QStringList python(const char* script, const QStringList& arguments)
{
    ChildProcess tool({.program = "/usr/bin/python3",
                       .arguments = QStringList{"-c", script} + arguments,
                       .pipeOutput = true});
    const QString printed = QString::fromUtf8(tool.readAll());
    EXPECT_EQ(tool.wait(), 0) << qPrintable(tool.errorText());
    return printed.split('\n', Qt::SkipEmptyParts);
}

/// Tags a file of ffmpeg as other programs do: artists, a full date, a disc, lyrics, names of every
/// length, and pictures: a PNG (in a comment in Ogg) and a second one (AVIF in FLAC, JPEG in MPEG-4).
void tagAsOthersDo(const QString& path)
{
    static const char* script = R"(
import sys, base64
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TPE2, TDRC, TRCK, TPOS, TCON, COMM, USLT, TCOM, TPE3, TCOP, TPUB, TSRC, TXXX, APIC, TSOP, TIT1
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.aiff import AIFF
png = base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==')
avif = b'\x00\x00\x00\x1cftypavif\x00\x00\x00\x00avifmif1miaf' + b'\x00' * 40
jpeg = b'\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00' + b'\x00' * 30 + b'\xff\xd9'
texts = [('TITLE', 'Crème brûlée'), ('ARTIST', 'First'), ('ARTIST', 'Second'), ('ALBUM', 'An album'),
         ('ALBUMARTIST', 'A band'), ('DATE', '2010-10-11'), ('TRACKNUMBER', '3'), ('DISCNUMBER', '2'),
         ('GENRE', 'Jazz'), ('COMMENT', 'A comment'), ('LYRICS', 'La la la'), ('COMPOSER', 'A composer'),
         ('CONDUCTOR', 'A conductor'), ('COPYRIGHT', '2010 Someone'), ('PUBLISHER', 'A label'),
         ('ISRC', 'USRC17607839'), ('REPLAYGAIN_TRACK_GAIN', '-6.50 dB'),
         ('MUSICBRAINZ_TRACKID', 'b1a9c0e9-d987-4042-ae91-78d6a3267d69'), ('PRODUCER', 'A producer'),
         ('DESCRIPTION', 'A description'), ('ARTISTSORT', 'First, The'), ('GROUPING', 'A group')]
path = sys.argv[1]
kind = path.rsplit('.', 1)[1]
if kind in ('flac', 'ogg', 'opus'):
    f = {'flac': FLAC, 'ogg': OggVorbis, 'opus': OggOpus}[kind](path)
    f.tags.clear()
    for k, v in texts:
        f.tags.append((k, v))
    p = Picture(); p.data = png; p.mime = 'image/png'; p.type = 3
    if kind == 'flac':
        f.add_picture(p)
        p = Picture(); p.data = avif; p.mime = 'image/avif'; p.type = 4
        f.add_picture(p)
    else:
        f.tags.append(('METADATA_BLOCK_PICTURE', base64.b64encode(p.write()).decode()))
    f.save()
elif kind in ('mp3', 'aiff'):
    f = AIFF(path) if kind == 'aiff' else None
    if f is not None: f.add_tags()
    t = ID3() if f is None else f.tags
    for frame in (TIT2(3, 'Crème brûlée'), TPE1(3, ['First', 'Second']), TALB(3, 'An album'), TPE2(3, 'A band'),
                  TDRC(3, '2010-10-11'), TRCK(3, '3'), TPOS(3, '2'), TCON(3, 'Jazz'), COMM(3, 'eng', '', 'A comment'),
                  USLT(3, 'eng', '', 'La la la'), TCOM(3, 'A composer'), TPE3(3, 'A conductor'),
                  TCOP(3, '2010 Someone'), TPUB(3, 'A label'), TSRC(3, 'USRC17607839'),
                  TXXX(3, 'REPLAYGAIN_TRACK_GAIN', '-6.50 dB'),
                  TXXX(3, 'MUSICBRAINZ_TRACKID', 'b1a9c0e9-d987-4042-ae91-78d6a3267d69'),
                  TXXX(3, 'PRODUCER', 'A producer'), TSOP(3, 'First, The'), TIT1(3, 'A group'),
                  APIC(0, 'image/png', 3, '', png)):
        t.add(frame)
    if f is None: t.save(path)
    else: f.save()
else:
    f = MP4(path)
    for k, v in (('\xa9nam', 'Crème brûlée'), ('\xa9ART', ['First', 'Second']), ('\xa9alb', 'An album'),
                 ('aART', 'A band'), ('\xa9day', '2010-10-11'), ('\xa9gen', 'Jazz'), ('\xa9cmt', 'A comment'),
                 ('\xa9lyr', 'La la la'), ('\xa9wrt', 'A composer'), ('cprt', '2010 Someone'), ('trkn', [(3, 0)]),
                 ('disk', [(2, 0)]), ('soar', 'First, The'), ('\xa9grp', 'A group'), ('covr', [MP4Cover(png, MP4Cover.FORMAT_PNG), MP4Cover(jpeg, MP4Cover.FORMAT_JPEG)])):
        f.tags[k] = v
    for k, v in (('REPLAYGAIN_TRACK_GAIN', '-6.50 dB'), ('MUSICBRAINZ_TRACKID', 'b1a9c0e9-d987-4042-ae91-78d6a3267d69'),
                 ('CONDUCTOR', 'A conductor'), ('PUBLISHER', 'A label'), ('ISRC', 'USRC17607839')):
        f.tags['----:com.apple.iTunes:' + k] = [MP4FreeForm(v.encode())]
    f.save()
)";
    python(script, {path});
}

/// What mutagen reads, in the names of Vorbis comments, one "name=value" to a value and "picture
/// BYTES" to a picture; whatever a format calls them.
QStringList tagsByMutagen(const QString& path)
{
    static const char* script = R"(
import sys, mutagen, base64
from mutagen.id3 import ID3
from mutagen.mp4 import MP4
from mutagen.flac import Picture
id3 = {'TIT2': 'title', 'TPE1': 'artist', 'TALB': 'album', 'TPE2': 'albumartist', 'TDRC': 'date', 'TRCK': 'tracknumber',
       'TPOS': 'discnumber', 'TCON': 'genre', 'TCOM': 'composer', 'TPE3': 'conductor', 'TCOP': 'copyright',
       'TPUB': 'publisher', 'TSRC': 'isrc', 'TIT3': 'description', 'TSOP': 'artistsort', 'TIT1': 'grouping'}
mp4 = {'\xa9nam': 'title', '\xa9ART': 'artist', '\xa9alb': 'album', 'aART': 'albumartist', '\xa9day': 'date',
       '\xa9gen': 'genre', '\xa9cmt': 'comment', '\xa9lyr': 'lyrics', '\xa9wrt': 'composer', 'cprt': 'copyright',
       '\xa9con': 'conductor', '\xa9pub': 'publisher', '\xa9prd': 'producer', 'desc': 'description',
       'soar': 'artistsort', '\xa9grp': 'grouping'}
f = mutagen.File(sys.argv[1])
lines = set()
def add(key, values):
    for v in values:
        v = str(v)
        if key in ('tracknumber', 'discnumber') and v.endswith('/0'): v = v[:-2]
        lines.add(key.lower() + '=' + v)
tags = f.tags or {}
if isinstance(tags, ID3):
    for frame in tags.values():
        if frame.FrameID in id3: add(id3[frame.FrameID], [str(t) for t in frame.text])
        elif frame.FrameID == 'TXXX': add(frame.desc, frame.text)
        elif frame.FrameID == 'COMM' and frame.desc == '': add('comment', frame.text)
        elif frame.FrameID == 'USLT': add('lyrics', [frame.text])
        elif frame.FrameID == 'APIC': lines.add('picture %d' % len(frame.data))
elif isinstance(f, MP4):
    for key, value in tags.items():
        if key in mp4: add(mp4[key], value)
        elif key in ('trkn', 'disk'): add('tracknumber' if key == 'trkn' else 'discnumber', ['%d/%d' % v for v in value])
        elif key.startswith('----:com.apple.iTunes:'): add(key.split(':', 2)[2], [bytes(v).decode() for v in value])
        elif key == 'covr': lines.update('picture %d' % len(v) for v in value)
else:
    for key, value in tags.items():
        if key.lower() == 'metadata_block_picture':
            lines.update('picture %d' % len(Picture(base64.b64decode(v)).data) for v in value)
        else: add(key, value)
    lines.update('picture %d' % len(p.data) for p in getattr(f, 'pictures', []))
print('\n'.join(sorted(lines)))
)";
    return python(script, {path});
}

/// A short stereo tone made by sox, which the tests turn into files of other programs.
bool makeTone(const QString& path)
{
    return ChildProcess({.program = findTool("sox"),
                         .arguments = {"-n", "-r", "44100", "-c", "2", path, "synth", "0.3", "sine", "440"}})
               .wait()
           == 0;
}

std::vector<const ZVSoundFormat*> faithfulFormats(const ReadableTracks& tracks, const Metadata& metadata)
{
    loadBuiltInFormats();
    std::vector<const ZVSoundFormat*> formats;
    for (const ZVSoundFormat* format : ZVSoundFormatManager::sharedInstance().allWritableFormats())
        if (format->reader() && format->hasFaithfulRepresentationForTracks(tracks, metadata))
            formats.push_back(format);
    return formats;
}

} // namespace

TEST(Transcode, FailsWithTheReasonAndStatusOne)
{
    const QTemporaryDir folder;
    writeFile(folder.filePath("notes.words"), "not a sound at all, only words");

    const struct {
        QString input;
        QString reason;
    } cases[] = {
        {folder.filePath("missing.wav"), ZVError::errorWithCode(ENOENT).message()},
        {folder.filePath("notes.words"),
         localized("The file '%@' is not in a sound format that Korvane Vell knows.",
                   QString("notes.words"))},
    };
    for (const auto& [input, reason] : cases) {
        SCOPED_TRACE(input.toStdString());
        const Outcome outcome = transcode(input, folder.filePath("out.wav"));
        EXPECT_EQ(outcome.status, 1) << qPrintable(input);
        EXPECT_EQ(outcome.errors.trimmed(), reason);
        EXPECT_FALSE(QFile::exists(folder.filePath("out.wav")));
    }
}

TEST(Transcode, TagsOfOtherProgramsSurviveEveryFormatButWhatTheSavePanelNames)
{
    const QTemporaryDir folder;
    const QString sound = folder.filePath("sound.wav");
    ASSERT_TRUE(makeTone(sound));
    const QStringList kinds{"mp3", "flac", "ogg", "opus", "m4a", "aiff"};
    const QStringList picturesLost{localized("artwork lost"), localized("pictures lost"),
                                   localized("covers lost")};
    for (const QString& from : kinds) {
        SCOPED_TRACE(from.toStdString());
        const QString input = folder.filePath("tagged." + from);
        ASSERT_EQ(
            ChildProcess({.program = findTool("ffmpeg"), .arguments = {"-v", "error", "-i", sound, input}})
                .wait(),
            0);
        tagAsOthersDo(input);
        const QStringList before = tagsByMutagen(input);
        ASSERT_GE(before.size(), 20) << qPrintable(from);
        for (const QString& to : kinds) {
            SCOPED_TRACE(qPrintable(from + " to " + to));
            const QString output = folder.filePath("saved." + to);
            QFile::remove(output);
            const Outcome outcome = transcode(input, output);
            ASSERT_EQ(outcome.status, 0) << qPrintable(outcome.errors);
            const QStringList after = tagsByMutagen(output);

            QStringList expected = before;
            // Opus keeps the comment under DESCRIPTION where it has no description of its own.
            if (to == "opus" && !before.filter(QRegularExpression("^description=")).size())
                expected.replaceInStrings(QRegularExpression("^comment="), "description=");
            const bool losesPictures = std::ranges::any_of(
                picturesLost, [&](const QString& loss) { return outcome.losses.contains(loss); });
            QStringList missing;
            for (const QString& line : expected)
                if (!after.contains(line) && !(losesPictures && line.startsWith("picture ")))
                    missing += line;
            EXPECT_EQ(missing, QStringList()) << qPrintable(outcome.losses.join('\n'));
            // And it names no loss that does not happen.
            const QStringList pictures = expected.filter(QRegularExpression("^picture "));
            const bool allKept =
                std::ranges::all_of(pictures, [&](const QString& line) { return after.contains(line); });
            EXPECT_EQ(losesPictures, !allKept);
            for (const QString& loss : outcome.losses)
                EXPECT_TRUE(picturesLost.contains(loss)) << qPrintable(loss);
        }
    }
}

/// Frames of ID3 and items of MPEG-4 that no key of ours holds travel to every format that writes the
/// same kind of tag, and the save panel names them, each by name, for the others.
TEST(Transcode, FramesAndItemsWithoutKeysTravelInTheirOwnKindOfTagAndAreNamedElsewhere)
{
    static const char* tagging = R"(
import sys
from mutagen.id3 import ID3, TIT2, COMM, WXXX, POPM, UFID, TXXX
from mutagen.mp4 import MP4, MP4FreeForm
path, version = sys.argv[1], int(sys.argv[2])
if path.endswith('.m4a'):
    f = MP4(path); f['\xa9nam'] = ['A title']; f['cpil'] = True; f['\xa9too'] = ['An encoder']
    f['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(b' 00000000 00000840 000001C0')]; f.save()
else:
    t = ID3()
    for frame in (TIT2(encoding=3, text='A title'), COMM(encoding=3, lang='eng', desc='', text='Shown'),
                  COMM(encoding=3, lang='eng', desc='note', text='Notée'),
                  WXXX(encoding=3, desc='home', url='http://example.org/'), POPM(email='a@b.c', rating=200, count=3), UFID(owner='http://x.org', data=b'id-1'),
                  TXXX(encoding=3, desc='', text='No name'), COMM(encoding=0, lang='eng', desc='iTunSMPB', text=' 00000000 00000840')):
        t.add(frame)
    t.save(path, v2_version=version)
)";
    static const char* reading = R"(
import sys, mutagen
from mutagen.id3 import ID3
tags = mutagen.File(sys.argv[1]).tags
if isinstance(tags, ID3):
    names = {'COMM': lambda f: '%s=%s' % (f.desc, f.text[0]), 'WXXX': lambda f: '%s=%s' % (f.desc, f.url),
             'POPM': lambda f: '%s=%d/%d' % (f.email, f.rating, f.count), 'UFID': lambda f: f.owner + '=' + f.data.decode(),
             'TXXX': lambda f: '%s=%s' % (f.desc, f.text[0])}
    lines = ['%s %s' % (f.FrameID, names[f.FrameID](f)) for f in tags.values() if f.FrameID in names]
    lines = ['iTunSMPB' if 'iTunSMPB' in line else line for line in lines]
else:
    lines = ['%s %s' % (k, v[0] if isinstance(v, list) else v) for k, v in (tags or {}).items() if k in ('cpil', '\xa9too')]
    lines += ['iTunSMPB' for k in (tags.keys() if tags else []) if k.endswith('iTunSMPB')]
print('\n'.join(sorted(lines)))
)";
    const QTemporaryDir folder;
    const QString sound = folder.filePath("sound.wav");
    ASSERT_TRUE(makeTone(sound));
    const QStringList id3Kept{"COMM =Shown",   "COMM note=Notée",        "POPM a@b.c=200/3",
                              "TXXX =No name", "UFID http://x.org=id-1", "WXXX home=http://example.org/"};
    // In the order of the file, as mutagen writes them.
    const QString id3Named = localized("tags lost", QString("POPM, UFID, WXXX (home), COMM (note), TXXX"));
    const QStringList mp4Kept{"cpil True", QString::fromUtf8("\xC2\xA9too An encoder")};
    // The encoding tool goes unnamed: the save makes the file anew.
    const QString mp4Named = localized("tags lost", QString("cpil"));
    const struct {
        QString from;
        int version;
        QStringList keptBy;
    } cases[] = {
        {"mp3", 4, {"mp3", "wav", "aiff", "caf"}},
        {"mp3", 3, {"mp3", "wav", "aiff", "caf"}},
        {"m4a", 0, {"m4a"}},
    };
    const QStringList kinds{"mp3", "wav", "aiff", "caf", "flac", "ogg", "opus", "m4a"};
    // Other programs look for the tag of a WAVE file inside its container, and mutagen reads no CAF.
    const auto readBack = [&](const QString& path) {
        if (!path.endsWith(".wav") && !path.endsWith(".caf"))
            return python(reading, {path});
        const QString copy = folder.filePath("copy.mp3");
        QFile::remove(copy);
        EXPECT_EQ(transcode(path, copy).status, 0);
        return python(reading, {copy});
    };
    for (const auto& [from, version, keptBy] : cases) {
        SCOPED_TRACE(testing::Message() << from.toStdString() << " (" << version << ")");
        const QString input = folder.filePath("tagged." + from);
        QFile::remove(input);
        ASSERT_EQ(
            ChildProcess({.program = findTool("ffmpeg"), .arguments = {"-v", "error", "-i", sound, input}})
                .wait(),
            0);
        python(tagging, {input, QString::number(version)});
        const QStringList& kept = from == "m4a" ? mp4Kept : id3Kept;
        // The gapless trim of the file as it was encoded goes with that encoding.
        QStringList withTrim = kept + QStringList{"iTunSMPB"};
        withTrim.sort();
        ASSERT_EQ(python(reading, {input}), withTrim);
        for (const QString& to : kinds) {
            SCOPED_TRACE(qPrintable(QString("%1 (%2) to %3").arg(from).arg(version).arg(to)));
            const QString output = folder.filePath("saved." + to);
            QFile::remove(output);
            const Outcome outcome = transcode(input, output);
            ASSERT_EQ(outcome.status, 0) << qPrintable(outcome.errors);
            if (keptBy.contains(to)) {
                EXPECT_EQ(readBack(output), kept);
                EXPECT_EQ(outcome.losses, QStringList());
            } else {
                EXPECT_EQ(readBack(output), QStringList());
                EXPECT_EQ(outcome.losses, QStringList{from == "m4a" ? mp4Named : id3Named});
            }
        }
    }
}

TEST(Transcode, KeepsSamplesMarkersAndTagsBetweenEveryPairOfFormats)
{
    const TrackPtr original = trackOf({noise(20'000, 1), noise(20'000, 2)}, 44100, 2);
    Metadata metadata{{meta::title, "Transcoded"}};
    setMarkers(metadata, {ZVMarker{.position = 1234, .name = "A"}});

    const QTemporaryDir folder;
    // Formats whose default codec is lossy lose nothing else, but their samples differ by nature.
    auto formats = faithfulFormats(readable({original}), metadata);
    std::erase_if(formats, [&](const ZVSoundFormat* format) {
        const QString path = folder.filePath("alone." + format->defaultExtension());
        format->writeTracks(readable({original}), path, metadata, ZVProcessing::none());
        const auto tracks = format->reader()->readSoundFromFile(path, ZVProcessing::none()).tracks;
        return tracks.size() != 1 || planesOf(*tracks[0]) != planesOf(*original);
    });
    // WAVE and AIFF at least keep all of it.
    ASSERT_GE(formats.size(), 2u);

    for (const ZVSoundFormat* from : formats) {
        const QString input = folder.filePath("in." + from->defaultExtension());
        from->writeTracks(readable({original}), input, metadata, ZVProcessing::none());
        for (const ZVSoundFormat* to : formats) {
            SCOPED_TRACE((from->formatName() + " to " + to->formatName()).toStdString());
            const QString output = folder.filePath("out." + to->defaultExtension());
            const Outcome outcome = transcode(input, output);
            ASSERT_EQ(outcome.status, 0) << qPrintable(outcome.errors);

            const auto result = ZVSoundFormatManager::sharedInstance().readFile(output, ZVProcessing::none());
            EXPECT_EQ(result.format, to);
            ASSERT_EQ(result.contents.tracks.size(), 1u);
            EXPECT_EQ(planesOf(*result.contents.tracks[0]), planesOf(*original))
                << qPrintable(from->formatName()) << " to " << qPrintable(to->formatName());
            EXPECT_EQ(result.contents.metadata.value(meta::title), "Transcoded");
            const Markers markers = markersIn(result.contents.metadata);
            ASSERT_EQ(markers.size(), 1u);
            EXPECT_EQ(markers[0].position, 1234);
            EXPECT_EQ(markers[0].name, "A");
        }
    }
}

namespace {

/// The bytes in the private folders that saves make beside their targets, or -1 without one.
qint64 bytesOfSavesIn(const QString& folder)
{
    qint64 bytes = -1;
    for (const QFileInfo& save : QDir(folder).entryInfoList(
             {".KorvaneVell-save-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        bytes = std::max<qint64>(bytes, 0);
        for (const QFileInfo& file : QDir(save.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
            bytes += file.size();
    }
    return bytes;
}

} // namespace

TEST(Transcode, KilledSavesLeaveNothingForTheNextStartAndTheirTargetsWhole)
{
    const QTemporaryDir folder;
    const QString input = folder.filePath("in.wav");
    outputOf("sox", {"-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", input, "synth", "60",
                     "sine", "300-900"});
    const QString target = folder.filePath("target.aiff");
    const QString reference = folder.filePath("reference.aiff");
    ASSERT_EQ(transcode(input, reference).status, 0);
    const QByteArray whole = contentsOf(reference);
    ASSERT_EQ(transcode(input, reference).status, 0);
    ASSERT_EQ(contentsOf(reference), whole);
    writeFile(target, "the old file");

    // Killed with the folder just made, with the first bytes written, half way and with all of them.
    for (const qint64 written : {qint64(0), qint64(1), whole.size() / 2, whole.size()}) {
        SCOPED_TRACE(testing::Message() << written << " bytes written");
        ChildProcess tool({.program = TRANSCODE, .arguments = {input, target}});
        while (tool.isRunning() && bytesOfSavesIn(folder.path()) < written)
            std::this_thread::yield();
        tool.terminate();
        const int status = tool.wait();
        EXPECT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
        const QByteArray now = contentsOf(target);
        EXPECT_TRUE(now == "the old file" || now == whole) << written << ": " << now.size() << " bytes";
    }
    // The next start's cleaning takes what the last one left, and spares another copy's save under way.
    const QTemporaryDir elsewhere;
    const FileReplacement underWay(elsewhere.filePath("other.aiff"));
    writeFile(underWay.path(), "being written");
    EXPECT_FALSE(CTempFile::CleanTempFiles());
    EXPECT_EQ(bytesOfSavesIn(folder.path()), -1);
    EXPECT_EQ(contentsOf(underWay.path()), "being written");
    EXPECT_THAT(QDir(tempFilesFolder()).entryList({"Save-*"}, QDir::Files), testing::SizeIs(1));
}
