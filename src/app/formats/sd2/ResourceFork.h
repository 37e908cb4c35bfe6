#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The resources of a file, kept beside it in "._name": an AppleDouble file, or a bare resource fork.
/// Every offset and length is checked against the bytes that are there.
class ResourceFork {
public:
    /// None when there is no fork beside the file, or it is not one.
    static std::optional<ResourceFork> besideFile(const QString& path);
    /// The fork itself, or an AppleDouble file that holds it; none if it is neither.
    static std::optional<ResourceFork> fromBytes(const QByteArray& bytes);

    /// The data of a resource, or none.
    std::optional<QByteArray> resource(const char (&type)[5], int id) const;
    /// A resource that holds a Pascal string: a length byte, then Latin-1 text.
    std::optional<QString> string(const char (&type)[5], int id) const;

private:
    explicit ResourceFork(QByteArray fork)
        : fork_(std::move(fork))
    {
    }

    QByteArray fork_;
};
