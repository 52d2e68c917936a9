// Feeds arbitrary bytes and mutated valid fixtures to every record decoder: each input must decode
// or fail cleanly, and whatever decodes must re-encode to JSON that decodes to the same JSON again.
#include "core/models/AnyCodable.h"
#include "core/models/JsonCoding.h"
#include "core/models/MeResponse.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/models/PromptParsing.h"
#include "core/models/PromptVersion.h"
#include "core/models/SharedCollectionResponse.h"
#include "core/models/SharedPromptMetadata.h"
#include "core/models/Stitch.h"
#include "core/models/StitchSummary.h"
#include "core/models/SyncDelta.h"
#include "core/models/Template.h"
#include "core/models/User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <random>

#include "tests/support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace cadrel::core;

namespace {

// A fixed seed makes a failing round repeatable on the same build. Each randomised test adds its
// own offset, 0 to 3, so that they draw different sequences.
constexpr std::uint32_t kSeed = 20261212;
constexpr int kRounds = 10000;

// Order matters: ValidFixturesDecode pairs these with record types by index, so a new fixture
// belongs at the end. Each must be a JSON object, which fixtures() checks.
const char* const kFixtures[] = {
    R"({"id":42,"uuid":"u","title":"T","description":"d","prompt":"Say {{x}} and {{ y }}","outputType":"code",
        "output":{"language":"c","code":"int x;"},"tags":["a","b"],"model":"m","favorite":1,"nsfw":false,
        "isDraft":true,"pinned":0,"archived":false,"shareToken":"s","sharePasswordProtected":true,"copyCount":3,
        "versionCount":2,"sourceUrl":"https://x","createdAt":"c","updatedAt":"u","deletedAt":"d",
        "content_updated_at":"cu"})",
    R"({"id":3,"name":"n","icon":"i","parentId":2,"sortOrder":5,"promptCount":6,"shareToken":"","createdAt":"c",
        "deletedAt":"d","content_updated_at":"cu"})",
    R"({"id":5,"promptId":2,"versionNumber":4,"title":"t","message":"m","createdAt":"c","textLength":120,
        "snapshot":{"title":"st","description":"d","prompt":"p","outputType":"o","tags":["a"],"model":"mo",
        "favorite":true,"nsfw":false,"createdAt":"sc","updatedAt":"su"}})",
    R"({"items":[{"kind":"prompt","id":1,"deleted":false,"purged":true,"content_updated_at":"c","purged_at":"p"}],
        "cursor":"c","nextSince":"n"})",
    R"({"id":1,"title":"t","description":"d","prompt":"p","outputType":"json","tags":["a"],"isSystem":1,
        "systemKey":"k"})",
    R"({"passwordRequired":false,"title":"t","outputType":"o","model":"m","description":"d","tags":["a"]})",
    R"({"passwordRequired":false,"name":"N","collection":{"id":4,"name":"C"},
        "prompts":[{"id":1,"title":"a","createdAt":"c"}]})",
    R"({"id":1,"title":"S","separator":"\n","shareToken":"t","copyCount":2,"createdAt":"c","updatedAt":"u",
        "content_updated_at":"cu","prompts":[{"id":9,"title":"p","promptText":"{{a}} x {{b}}","outputType":"json",
        "tags":["a"],"position":0}]})",
    R"({"id":1,"title":"S","separator":"-","copyCount":2,"promptCount":3})",
    R"({"user":{"id":1,"username":"a","name":"N","email":"e","emailVerified":true,"authProvider":"g",
        "tokenVersion":2}})",
};

// Decoding must never crash; a decoded record must survive encode -> decode -> encode unchanged.
template <class T> int checkRecord(const QJsonValue& value) {
    // A refusal must come with a message, so a decoder that returns nothing and leaves error empty
    // fails the test.
    QString error;
    const std::optional<T> record = T::fromJson(value, &error);
    if (!record) {
        EXPECT_FALSE(error.isEmpty());
        return 0;
    }
    // The second encoding is compared with the first, not with the input, because decoding may
    // normalise: a collection's sortOrder of 1.5 is read as 0 and so is written as 0.
    const QJsonObject encoded = record->toJson();
    const std::optional<T> again = T::fromJson(encoded, &error);
    EXPECT_TRUE(again.has_value()) << error.toStdString();
    if (again) {
        EXPECT_EQ(again->toJson(), encoded);
    }
    return 1;
}

// Returns how many record types accepted the value.
int exerciseEveryDecoder(const QJsonValue& value) {
    // Each decoder gets the same value whatever record it was meant for, so a prompt fixture also
    // probes the user decoder. The sum lets a caller tell whether the input got past at least one
    // of them.
    const int decoded =
        checkRecord<Prompt>(value) + checkRecord<PromptCollection>(value) +
        checkRecord<PromptVersion>(value) + checkRecord<PromptVersion::VersionSnapshot>(value) +
        checkRecord<SyncDelta>(value) + checkRecord<SyncDelta::Item>(value) + checkRecord<Template>(value) +
        checkRecord<SharedPromptMetadata>(value) + checkRecord<SharedCollectionResponse>(value) +
        checkRecord<Stitch>(value) + checkRecord<StitchSummary>(value) +
        checkRecord<StitchPromptPreview>(value) + checkRecord<User>(value) + checkRecord<MeResponse>(value);
    // The results are dropped: a refusal is as good as a list here, as long as the call returns.
    decodeList<Prompt>(value);
    decodeList<Template>(value);

    const AnyCodable box = AnyCodable::decode(value);
    if (!value.isUndefined()) {
        EXPECT_EQ(AnyCodable::decode(box.toJson()).toJson(), box.toJson());
    }

    // Derived values are computed from whatever decoded, since a record can be accepted and still
    // hold odd text. The payload must have 11 entries however many optional fields the input left
    // out.
    if (const std::optional<Prompt> p = Prompt::fromJson(value)) {
        p->hasOutput();
        p->outputText();
        p->outputCodeBlock();
        EXPECT_EQ(p->fullPayload().size(), 11);
        p->variables();
    }
    if (const std::optional<Stitch> s = Stitch::fromJson(value)) {
        // The names come from the stitch itself, so substitution runs with a value for each shared
        // variable.
        const QStringList names = s->sharedVariables();
        QHash<QString, QString> values;
        for (const QString& name : names)
            values.insert(name, "v");
        s->substituted(values);
    }
    if (const std::optional<User> u = User::fromJson(value))
        u->initials();
    return decoded;
}

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    // Returns 0 to n - 1, both included. n must be at least 1, as the distribution has no valid
    // range otherwise; callers check for empty text, keys and arrays first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // The + 1 makes maxLength itself a possible length, and 0 is possible too, so empty input gets
    // its turn.
    QByteArray bytes(int maxLength) {
        QByteArray out(below(maxLength + 1), '\0');
        for (char& c : out)
            c = static_cast<char>(below(256));
        return out;
    }

    // Byte-level damage: flips, insertions, deletions and splices of JSON punctuation.
    QByteArray damage(QByteArray text) {
        static const char kPieces[] = "{}[]\":,0123456789-.eE tfn\\u";
        // One to four edits are made. The loop ends early once deletions have emptied the text,
        // because below(0) has no valid result.
        const int edits = 1 + below(4);
        for (int i = 0; i < edits && !text.isEmpty(); ++i) {
            const int at = below(int(text.size()));
            switch (below(4)) {
            case 0:
                text[at] = static_cast<char>(below(256));
                break;
            case 1:
                // The - 1 leaves out the terminating zero of the literal, so a NUL byte can come
                // only from the random overwrite above.
                text.insert(at, kPieces[below(int(sizeof(kPieces) - 1))]);
                break;
            case 2:
                // Removes one to three bytes; near the end QByteArray cuts the count down to what
                // is left.
                text.remove(at, 1 + below(3));
                break;
            default:
                // Copies up to seven bytes from a random place to another, which can repeat keys
                // or leave brackets unbalanced. mid returns its own copy, so the insertion does
                // not read from the text it is changing.
                text.insert(at, text.mid(below(int(text.size())), below(8)));
                break;
            }
        }
        return text;
    }

    // Besides true scalars this returns small containers, so a field can also receive a value of
    // the wrong shape.
    QJsonValue scalar() {
        switch (below(12)) {
        case 0:
            return QJsonValue(QJsonValue::Null);
        case 1:
            return below(2) == 1;
        case 2:
            return below(3) - 1;
        case 3:
            // The largest 64-bit integer or the one below it: a path through double would round
            // both to 2^63 and fail the round trip.
            return qint64(std::numeric_limits<qint64>::max() - below(2));
        case 4:
            return 1.5;
        case 5:
            return 1e300;
        case 6:
            return QString();
        case 7:
            return QStringLiteral("text");
        case 8:
            // Mixes a combining accent inside a variable name, triple braces, a character that
            // takes two UTF-16 units, and a letter whose uppercase form is two letters. These
            // strain the variable parsing and the initials.
            return QString::fromUtf16(u"{{ n\u0301 }} {{{x}}} \U0001F600 \u00DF");
        case 9:
            return QJsonArray{QStringLiteral("a"), 1};
        case 10:
            return QJsonArray();
        default:
            return QJsonObject();
        }
    }

    // Structural damage: replaces, removes or adds members at any depth.
    QJsonValue mutate(const QJsonValue& value, int depth = 0) {
        // At each level the value is replaced outright with a chance of one in eight. Past depth 6
        // replacement is certain, which bounds the recursion: a call at depth 7 goes no further.
        if (depth > 6 || below(8) == 0)
            return scalar();
        if (value.isObject()) {
            QJsonObject object = value.toObject();
            const QStringList keys = object.keys();
            if (!keys.isEmpty()) {
                const QString key = keys.at(below(int(keys.size())));
                // One chosen member is removed in a third of the cases and mutated in the rest, so
                // the other members stay intact and the record keeps a fair chance of decoding.
                switch (below(3)) {
                case 0:
                    object.remove(key);
                    break;
                default:
                    object.insert(key, mutate(object.value(key), depth + 1));
                    break;
                }
            }
            // One time in four a member named k0 to k4 is added. No fixture uses these names, so
            // this tries unknown keys; drawing the same name again overwrites the earlier one.
            if (below(4) == 0)
                object.insert(QStringLiteral("k%1").arg(below(5)), scalar());
            return object;
        }
        if (value.isArray()) {
            QJsonArray array = value.toArray();
            // A non-empty array has one element mutated in half of the cases. Otherwise it grows
            // by a copy of its first element, which gives lists with duplicate ids, or by a fresh
            // scalar.
            if (!array.isEmpty() && below(2) == 0) {
                const int at = below(int(array.size()));
                array.replace(at, mutate(array.at(at), depth + 1));
            } else {
                array.append(below(2) == 0 && !array.isEmpty() ? array.first() : scalar());
            }
            return array;
        }
        // A leaf is always redrawn, and often with another type, such as a number where a string
        // stood.
        return scalar();
    }

private:
    // All draws go through this one engine, so adding or removing a call to below shifts
    // everything drawn after it and changes what a given round tests.
    std::mt19937 m_random;
};

// The brackets let bare scalars through, since a Qt document must be an array or object. Text that
// does not parse, is empty, or holds several values such as 1,2 becomes Undefined, which the
// decoders must also cope with.
QJsonValue parseAny(const QByteArray& text) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

QList<QJsonValue> fixtures() {
    QList<QJsonValue> list;
    for (const char* text : kFixtures) {
        // A broken fixture is reported but still appended, so the indexes of those after it do not
        // move.
        const QJsonValue value = parseAny(text);
        EXPECT_TRUE(value.isObject()) << text;
        list.append(value);
    }
    return list;
}

} // namespace

TEST(DecoderRobustness, ValidFixturesDecode) {
    const QList<QJsonValue> values = fixtures();
    EXPECT_TRUE(Prompt::fromJson(values[0]));
    EXPECT_TRUE(PromptCollection::fromJson(values[1]));
    EXPECT_TRUE(PromptVersion::fromJson(values[2]));
    EXPECT_TRUE(SyncDelta::fromJson(values[3]));
    EXPECT_TRUE(Template::fromJson(values[4]));
    EXPECT_TRUE(SharedPromptMetadata::fromJson(values[5]));
    EXPECT_TRUE(SharedCollectionResponse::fromJson(values[6]));
    EXPECT_TRUE(Stitch::fromJson(values[7]));
    EXPECT_TRUE(StitchSummary::fromJson(values[8]));
    EXPECT_TRUE(MeResponse::fromJson(values[9]));
    // The fixtures also go undamaged through the full round-trip check, so a failure here points
    // at a decoder or encoder and not at the mutations.
    for (const QJsonValue& value : values)
        exerciseEveryDecoder(value);
}

TEST(DecoderRobustness, ArbitraryBytes) {
    Mutator mutator(kSeed);
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray bytes = mutator.bytes(64);
        exerciseEveryDecoder(parseAny(bytes));
        // Parsed without brackets here; bytes that are not a JSON object give an empty one, so the
        // decoders also meet a record with every field missing.
        exerciseEveryDecoder(QJsonDocument::fromJson(bytes).object());
        // The same bytes are used as text. Invalid UTF-8 turns into replacement characters, giving
        // the tokenizer and the initials unusual strings.
        PromptParsing::tokenize(QString::fromUtf8(bytes));
        User(1, QString::fromUtf8(bytes), QString::fromUtf8(bytes), {}, {}, {}, {}).initials();
        // The EXPECT checks in the helpers do not stop the test, so it is ended here at the first
        // bad round, with the number needed to find it again.
        if (testing::Test::HasFailure())
            FAIL() << "round " << round;
    }
}

TEST(DecoderRobustness, DamagedFixtureText) {
    Mutator mutator(kSeed + 1);
    const QList<QJsonValue> values = fixtures();
    for (int round = 0; round < kRounds; ++round) {
        const QJsonValue& base = values.at(mutator.below(int(values.size())));
        // Compact text has no padding, so the edits land on meaningful bytes.
        const QByteArray text = QJsonDocument(base.toObject()).toJson(QJsonDocument::Compact);
        exerciseEveryDecoder(parseAny(mutator.damage(text)));
        if (testing::Test::HasFailure())
            FAIL() << "round " << round;
    }
}

TEST(DecoderRobustness, MutatedFixtureStructure) {
    Mutator mutator(kSeed + 2);
    const QList<QJsonValue> values = fixtures();
    int decodedSomewhere = 0;
    for (int round = 0; round < kRounds; ++round) {
        QJsonValue value = values.at(mutator.below(int(values.size())));
        // One to three mutations are stacked, each working on the result of the one before; an
        // early replacement by a scalar leaves the later ones little to change.
        for (int step = 1 + mutator.below(3); step > 0; --step)
            value = mutator.mutate(value);
        // Counts rounds, not decoders: a value accepted by five record types still adds 1. More
        // than 2500 of the 10000 rounds must decode.
        decodedSomewhere += exerciseEveryDecoder(value) > 0 ? 1 : 0;
        if (testing::Test::HasFailure())
            FAIL() << "round " << round;
    }
    // The round-trip check only bites on inputs that decode; make sure plenty do.
    EXPECT_GT(decodedSomewhere, kRounds / 4);
}

TEST(DecoderRobustness, TokenizerOnRandomBraceText) {
    Mutator mutator(kSeed + 3);
    // The braces are listed twice to make up a third of the picks. The last character is stored as
    // two surrogates that are picked separately, so lone halves turn up too.
    static const char16_t kAlphabet[] = u"{}{} a\n\t\u00A0\u0301\U0001F600";
    for (int round = 0; round < kRounds; ++round) {
        QString text;
        for (int i = mutator.below(24); i > 0; --i)
            text += QChar(kAlphabet[mutator.below(int(std::size(kAlphabet) - 1))]);
        // Literal pieces come from the input, so together they can be no longer than it; a larger
        // sum would mean some text was returned twice.
        qsizetype literalLength = 0;
        for (const PromptParsing::Token& token : PromptParsing::tokenize(text)) {
            if (!token.isVariable()) {
                EXPECT_FALSE(token.value.isEmpty());
                literalLength += token.value.size();
            }
        }
        EXPECT_LE(literalLength, text.size());
        // Without a value for any name the only change is the trimming inside the braces.
        EXPECT_LE(PromptParsing::substitute(text, {}).size(), text.size());
        if (testing::Test::HasFailure())
            FAIL() << "round " << round << ": " << text.toStdString();
    }
}
