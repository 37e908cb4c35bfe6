#pragma once

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/formats/BuiltInFormats.h"
#include "framework/core/CFile.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

/// Mono floats as they lie in memory, under the extension "floats"; or, read only, "rofloats".
class FloatsFormat final : public ZVSoundFormat {
    class Reader final : public ZVSoundFormatReader {
    public:
        using ZVSoundFormatReader::ZVSoundFormatReader;
        SoundFile readSoundFromFile(const QString& path, ZVProcessing&) override
        {
            const CFile file(path);
            Samples samples(std::size_t(file.GetEOF()) / sizeof(float));
            file.ReadBlock(samples.data(), 0, file.GetEOF());
            return {{trackOf({samples})}, {}};
        }
    };
    class Writer final : public ZVSoundFormatWriter {
    public:
        using ZVSoundFormatWriter::ZVSoundFormatWriter;

    private:
        void startWriteFile(const QString& path, const Metadata&) override
        {
            file_.emplace(path, CFile::Mode::create);
        }
        DKStreamDescription blockFormat(const DKStreamDescription& sound) override
        {
            return {sound.sampleRate, 1};
        }
        void startWriteData(Frame, const DKStreamDescription&) override {}
        void writeBlock(std::span<const std::byte> frames) override
        {
            file_->WriteData(frames.data(), frames.size());
        }
        void endWriteData() override { file_->CloseFile(); }
        std::optional<CFile> file_;
    };

public:
    explicit FloatsFormat(bool writable = true)
        : writable_(writable)
    {
    }
    QString formatName() const override { return writable_ ? "floats" : "rofloats"; }
    QStringList validExtensions() const override { return {formatName()}; }
    Properties properties() const override
    {
        return {.canWrite = writable_, .canEditMetadata = true, .maximalChannels = 1};
    }

    /// How often a save took the short way, which copies the samples as they lie.
    static inline int metadataCopies = 0;

protected:
    bool copyWithMetadata(const Metadata&, const QString& file, const QString& copy,
                          ZVProcessing&) const override
    {
        ++metadataCopies;
        return QFile::copy(file, copy);
    }

public:
    std::unique_ptr<ZVSoundFormatReader> reader() const override { return std::make_unique<Reader>(*this); }
    std::unique_ptr<ZVSoundFormatWriter> writer() const override { return std::make_unique<Writer>(*this); }

private:
    bool writable_;
};

/// The writable format, with the read-only one registered beside it.
inline const ZVSoundFormat& floatsFormat()
{
    static const bool registered = [] {
        ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<FloatsFormat>());
        ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<FloatsFormat>(false));
        return true;
    }();
    (void)registered;
    return *ZVSoundFormatManager::sharedInstance().formatForName("floats");
}

/// Sound documents in plain windows, and a temporary folder for the files of a test; documents still open
/// are closed at the end.
class SoundDocument : public testing::Test {
protected:
    SoundDocument()
    {
        floatsFormat();
        ZVSoundDocument::setWindowMaker([](ZVSoundDocument&) { return std::make_unique<QMainWindow>(); });
    }
    ~SoundDocument() override
    {
        for (ZVDocument* document : std::vector(ZVDocumentController::sharedInstance().documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    ZVSoundDocument& documentWith(const Planes& planes)
    {
        return ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf(planes)}));
    }

    QString fileWith(const Samples& samples) const
    {
        const QString path = folder.filePath("in.floats");
        CFile(path, CFile::Mode::create).WriteData(samples.data(), samples.size() * sizeof(float));
        return path;
    }

    /// A WAVE file of 100 frames of 0.25.
    QString waveWith(const QString& name)
    {
        loadBuiltInFormats();
        const QString path = folder.filePath(name);
        const auto opened = documentWith({Samples(100, 0.25f)}).tracks();
        ZVSoundFormatManager::sharedInstance().formatForExtension("wav")->writeTracks(
            readable(opened), path, {}, ZVProcessing::none());
        return path;
    }

    /// Once the task has also let go of the access.
    static bool finished(ZVSoundDocument& document, const QString& undoName)
    {
        return eventually([&] {
            return document.undoManager().canUndo() && document.undoManager().undoActionName() == undoName;
        });
    }

    QTemporaryDir folder;
};

/// Acts on the save panel once it is up, as a person would.
inline void inSavePanel(const std::function<void(QFileDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        act(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    });
}

/// Saves and waits; answers whether the save succeeded.
inline bool saveAndWait(ZVSoundDocument& document, ZVDocument::SaveOperation operation)
{
    bool done = false;
    bool saved = false;
    document.saveDocument(operation, [&](bool succeeded) {
        done = true;
        saved = succeeded;
    });
    EXPECT_TRUE(eventually([&] { return done; }));
    return saved;
}

/// Saves as the given file, chosen in the save panel as a person would; answers whether the save succeeded.
inline bool saveAsInPanel(ZVSoundDocument& document, const QString& path)
{
    inSavePanel([path](QFileDialog& panel) {
        panel.selectFile(path);
        QMetaObject::invokeMethod(&panel, "accept");
    });
    return saveAndWait(document, ZVDocument::SaveOperation::SaveAs);
}
