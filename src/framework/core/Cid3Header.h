#pragma once

#include "framework/core/CStream.h"

/// One frame of an ID3v2 tag, with its body as the tag's version lays it out.
struct Cid3Tag {
    /// Three characters in version 2, else four.
    QByteArray id;
    QByteArray body;
};

/// An ID3v2 tag as a list of frames. `ZVid3Converter` knows what they mean.
struct Cid3Header {
    static constexpr int headerBytes = 10;

    /// The length of the whole tag that begins with these bytes, of which `headerBytes` are enough;
    /// 0 if they begin none.
    static qint64 TagSize(QByteArrayView start);

    /// Reads the tag at the marker and leaves the marker behind it. Frames that are damaged, compressed
    /// or encrypted are left out. The answer is false where there is no tag, and the marker stays; and
    /// for a version other than 2 to 4, after six bytes.
    bool ParseFromStream(CStream& stream);

    /// The whole tag. Throws `ZVError` if the frames are too long for one.
    QByteArray Flatten() const;

    /// The minor version, from 2 to 4.
    int version = 3;
    std::vector<Cid3Tag> frames;
};
