#pragma once

#include "framework/pipeline/ZVAudioSource.h"

/// Processing that needs blocks of its own size; `ZVCarbonSoundTransformer` runs it over a source.
/// Its output is aligned with its input and as long, whatever the sizes of the pulls.
class CGenericFilter {
public:
    virtual ~CGenericFilter() = default;

    const QString& GetName() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }
    const QString& GetUndoName() const { return undoName_; }
    void SetUndoName(QString name) { undoName_ = std::move(name); }

    /// A filter that only measures answers false, and the sound passes it unchanged.
    virtual bool ProducesOutput() const { return true; }

    /// These two bracket a run. Stopping never throws.
    virtual void StartProcessBuffer(int /*channels*/) {}
    virtual void StopProcessBuffer() {}

    /// Forgets the input that it holds, since what comes next does not follow on from it.
    virtual void SyncPos() = 0;

    /// Pulls what it needs and returns more output, which is valid until the next call. That is empty
    /// when the input has ended or is starved.
    virtual AudioBlock nextBlock(ZVAudioSource& input, bool bypass) = 0;

private:
    QString name_;
    QString undoName_;
};

/// A filter that takes the sound in consecutive blocks.
class CStandardProcessFilter : public CGenericFilter {
public:
    void SyncPos() final { filled_ = 0; }
    AudioBlock nextBlock(ZVAudioSource& input, bool bypass) final;

    virtual Frame MaximalBufferSize() const { return 100'000; }
    /// A shorter last block is padded with silence; a filter that only measures does not get it.
    virtual Frame MinimalBufferSize() const { return 1; }

private:
    virtual void ProcessBuffer(AudioBlock block) = 0;

    AudioBuffer buffer_;
    AudioBuffer measured_;
    Frame filled_ = 0;
};
