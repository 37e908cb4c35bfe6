#pragma once

#include "framework/tasks/ZVInvocationContainer.h"

#include <cmath>
#include <cstring>
#include <utility>

/// The stored form of one argument. Numbers are their bytes, `std::nullptr_t` is an absent object, and
/// QString, QByteArray, QVariantList and QVariantMap are kept as they are.
template <typename Type>
struct StoredArgument {
    static QVariant encode(const Type& value)
    {
        if constexpr (std::is_null_pointer_v<Type>)
            return QVariantMap{{"type", "null"}};
        else if constexpr (std::is_arithmetic_v<Type>)
            return QVariantMap{{"type", "data"},
                               {"value", QByteArray(reinterpret_cast<const char*>(&value), sizeof value)}};
        else
            return QVariantMap{{"type", "object"}, {"value", QVariant(value)}};
    }

    /// Nothing if the entry holds something else.
    static std::optional<Type> decode(const QVariant& stored)
    {
        const QString kind = stored.toMap().value("type").toString();
        const QVariant value = stored.toMap().value("value");

        if constexpr (std::is_null_pointer_v<Type>) {
            if (kind == "null")
                return nullptr;
        } else if constexpr (std::is_arithmetic_v<Type>) {
            if (kind == "data" && value.typeId() == QMetaType::QByteArray)
                return fromBytes(value.toByteArray());
        } else if (kind == "object" && value.metaType() == QMetaType::fromType<Type>()) {
            return value.value<Type>();
        }
        return {};
    }

private:
    static std::optional<Type> fromBytes(const QByteArray& bytes)
    {
        // Not every byte is a valid bool.
        std::conditional_t<std::is_same_v<Type, bool>, char, Type> number;
        if (bytes.size() != sizeof number)
            return {};
        std::memcpy(&number, bytes.data(), sizeof number);
        return std::isfinite(number) ? std::optional(Type(number)) : std::nullopt;
    }
};

/// Something that the actions palette can do again, also in a later run:
///
///     constexpr RepeatableAction<QVariantMap> echo{"class:ZVEchoAction", "echoWithSettings:"};
///     echo.handle(echoWithSettings, hasFrontSamples);                             // at start-up
///     ZVActionController::sharedInstance().setAction(name, echo.with(settings));  // after each use
///
/// The arguments' types are checked before `perform` sees them; what they contain is outside input.
template <typename... Arguments>
struct RepeatableAction {
    const char* target;
    const char* selector;

    ZVInvocationContainer with(const Arguments&... arguments) const
    {
        return {{target, selector}, QVariantList{StoredArgument<Arguments>::encode(arguments)...}};
    }

    void handle(std::function<void(Arguments...)> perform, std::function<bool()> isEnabled = {}) const
    {
        handle(std::move(perform), std::move(isEnabled), std::index_sequence_for<Arguments...>());
    }

private:
    template <std::size_t... index>
    void handle(std::function<void(Arguments...)> perform, std::function<bool()> isEnabled,
                std::index_sequence<index...>) const
    {
        const auto accepts = [](const QVariantList& stored) {
            return stored.size() == sizeof...(Arguments)
                   && (StoredArgument<Arguments>::decode(stored[index]) && ...);
        };
        const auto call = [perform]([[maybe_unused]] const QVariantList& stored) {
            perform(*StoredArgument<Arguments>::decode(stored[index])...);
        };
        ZVInvocationContainer::registerHandler({target, selector}, {accepts, call, std::move(isEnabled)});
    }
};
