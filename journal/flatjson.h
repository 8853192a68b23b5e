#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// A reader of the one flat JSON object a run-record line holds: strings, integers and arrays of
// them are taken; any other value is passed over. Keys are compared as bytes and a string is
// decoded only when asked for: a record of millions of lines is read without a document tree and
// without a string built for what is only compared.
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
        QByteArrayView raw; // a string's bytes between its quotes, escapes as written
        bool escaped = false;
        qint64 integer = 0;
        QList<Value> items;

        // A string's text, its escapes undone; empty for anything else.
        QString text() const;
        // Whether the string is exactly these bytes.
        bool is(QByteArrayView bytes) const
        {
            return kind == Kind::String && !escaped && raw == bytes;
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
    bool atEnd();
    void skipBlanks();
    bool eat(char c);
    bool string(Value& v);
    bool number(Value& v);
    bool value(Value& v, int depth);

    const char* m_p;
    const char* m_end;
};
