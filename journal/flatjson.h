#pragma once

#include <QByteArrayView>
#include <QString>

#include <utility>

// A reader of the one flat JSON object a run-record line holds: strings, integers and arrays of
// them are taken; any other value is passed over. Keys are compared as bytes, a string is decoded
// only when asked for and an array is walked where it stands: a record of millions of lines is
// read without a document tree, without a string built for what is only compared and without a
// list made for each line.
class FlatJson final
{
public:
    struct Value
    {
        enum class Kind
        {
            Other,
            String,
            Integer,
            Array
        } kind = Kind::Other;
        // A string's bytes between its quotes, escapes as written; an array's between its
        // brackets.
        QByteArrayView raw;
        bool escaped = false;
        qint64 integer = 0;
        bool allStrings = true; // an array: every item is a string

        // A string's text, its escapes undone; empty for anything else.
        QString text() const;
        // Whether the string is exactly these bytes.
        bool is(QByteArrayView bytes) const
        {
            return kind == Kind::String && !escaped && raw == bytes;
        }
        // Calls take(item) for each item of an array, in order; nothing for anything else. The
        // array was checked whole when it was read.
        template <typename Take> void forEachItem(Take take) const
        {
            if (kind != Kind::Array)
                return;
            FlatJson items(raw);
            while (true) {
                items.skipBlanks();
                if (items.m_p >= items.m_end)
                    return;
                Value item;
                if (!items.value(item, 1))
                    return;
                take(std::as_const(item));
                items.skipBlanks();
                items.eat(',');
            }
        }
    };

    explicit FlatJson(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    // Calls take(key, value) for every member, the key as written; false when the text is not
    // one JSON object.
    template <typename Take> bool members(Take take)
    {
        skipBlanks();
        if (!eat('{'))
            return false;
        skipBlanks();
        if (eat('}'))
            return atEnd();
        while (true) {
            skipBlanks();
            Value key;
            if (!string(key))
                return false;
            skipBlanks();
            if (!eat(':'))
                return false;
            Value v;
            if (!value(v, 0))
                return false;
            take(key.raw, v);
            skipBlanks();
            if (eat(','))
                continue;
            if (eat('}'))
                return atEnd();
            return false;
        }
    }

private:
    bool atEnd()
    {
        skipBlanks();
        return m_p == m_end;
    }
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
            ++m_p;
    }
    bool eat(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool string(Value& v);
    bool number(Value& v);
    bool value(Value& v, int depth);

    const char* m_p;
    const char* m_end;
};
