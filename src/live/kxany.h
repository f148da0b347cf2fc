#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

// Base of the value held by a KxAny.
class KxBaseContent
{
public:
    virtual ~KxBaseContent() = default;
    virtual const std::type_info& type() const = 0;
    virtual std::unique_ptr<KxBaseContent> clone() const = 0;
};

// One value of type T inside a KxAny.
template <typename T> class KxAnyContent final : public KxBaseContent
{
public:
    explicit KxAnyContent(T content)
        : value(std::move(content))
    {
    }
    const std::type_info& type() const override { return typeid(T); }
    std::unique_ptr<KxBaseContent> clone() const override { return std::make_unique<KxAnyContent<T>>(value); }

    T value;
};

// The payload of a live event: empty, or one value (a string, int, bool, ZoLiveError or a
// string-to-variant map). Copies are deep.
class KxAny
{
public:
    KxAny() = default;
    template <typename T,
        typename = std::enable_if_t<!std::is_same<std::decay_t<T>, KxAny>::value
            && !std::is_same<std::decay_t<T>, const char*>::value
            && !std::is_same<std::decay_t<T>, char*>::value>>
    KxAny(T&& value) // NOLINT(google-explicit-constructor): payloads are built in place at the raise
        : m_content(std::make_unique<KxAnyContent<std::decay_t<T>>>(std::forward<T>(value)))
    {
    }
    // Text literals are held as QString, the type their readers ask for.
    KxAny(const char* text)
        : m_content(std::make_unique<KxAnyContent<QString>>(QString::fromUtf8(text)))
    {
    }
    KxAny(const KxAny& other)
        : m_content(other.m_content ? other.m_content->clone() : nullptr)
    {
    }
    KxAny(KxAny&& other) noexcept = default;
    KxAny& operator=(const KxAny& other)
    {
        if (this != &other)
            m_content = other.m_content ? other.m_content->clone() : nullptr;
        return *this;
    }
    KxAny& operator=(KxAny&& other) noexcept = default;
    ~KxAny() = default;

    bool isEmpty() const { return !m_content; }
    const std::type_info& type() const { return m_content ? m_content->type() : typeid(void); }
    const KxBaseContent* content() const { return m_content.get(); }

private:
    std::unique_ptr<KxBaseContent> m_content;
};

// Raised by kxAnyCast when the payload holds another type (or nothing).
class KxBadCast : public std::runtime_error
{
public:
    KxBadCast()
        : std::runtime_error("error type")
    {
    }
};

// A copy of the payload's value as T; throws KxBadCast ("error type") when it holds anything else.
template <typename T> T kxAnyCast(const KxAny& any)
{
    const auto* content = dynamic_cast<const KxAnyContent<T>*>(any.content());
    if (!content)
        throw KxBadCast();
    return content->value;
}
