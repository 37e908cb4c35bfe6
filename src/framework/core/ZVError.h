#pragma once

#include <QString>

#include <stdexcept>

/// A failure, with a sentence for the person. The platform layer, which lies below this class, throws
/// `std::system_error` and `std::runtime_error` instead; `from` translates those.
class ZVError : public std::runtime_error {
public:
    static constexpr auto ownDomain = "ZVKorvaneError";

    /// The message is shown as it stands, so it is already localized.
    explicit ZVError(const QString& message, int code = -1, QString domain = ownDomain);

    /// The error for an `errno` value, such as "Disk full."
    static ZVError errorWithCode(int systemError);
    static ZVError from(const std::exception& exception);

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString domain_;
    int code_;
};

/// Unwinds work that the person cancelled. It is not an error and is never shown, which is why it is
/// no `std::exception`: a handler for failures lets it pass.
struct Cancelled {};
