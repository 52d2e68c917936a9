/*
 * Keeps the fake service's accounts in memory and answers its sign-up, sign-in, profile and
 * password requests. Password sign-up leaves an unverified user and a code; verifying the code
 * gives the first token. Web sign-in runs in order: start stores a state and nonce, the callback
 * binds a user and a code to that state, and the exchange trades them for a token. Tokens, codes
 * and reset tokens refer to users by id, so removing a user clears these too.
 */
#include "tests/support/FakeAccounts.h"

#include "tests/support/FakeClock.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace cadrel::test {

namespace {

// Each byte becomes two hex digits, so 20 bytes give 40 characters.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

bool validUsername(const QString& name) {
    static const QRegularExpression pattern("^[A-Za-z0-9_.-]{3,30}$");
    return pattern.match(name).hasMatch();
}

// A missing or non-string field gives an empty string, so the callers' checks treat it like an
// empty one.
QString text(const QJsonObject& body, const char* key) {
    return body.value(QLatin1String(key)).toString();
}

} // namespace

// Does no checks of its own: format and duplicates are up to the caller. An unverified user gets a
// verification code at once.
qint64 FakeAccounts::addUser(const QString& username, const QString& email, const QString& password,
                             bool verified) {
    User user;
    user.id = nextUserId_++;
    user.username = username;
    user.email = email;
    user.password = password;
    user.emailVerified = verified;
    user.createdAt = FakeClock::recordStamp(clock_.tick());
    users_.insert(user.id, user);
    if (!verified)
        verificationCodes_.insert(user.id, newCode());
    return user.id;
}

// Stores the user's current tokenVersion with the token. When resetPassword raises the version,
// tokens issued before stop matching without being looked up and erased.
QString FakeAccounts::issueToken(qint64 userId) {
    const QString token = "fk_" + randomHex(20);
    tokens_.insert(token, {userId, users_.value(userId).tokenVersion});
    return token;
}

void FakeAccounts::revokeToken(const QString& token) {
    tokens_.remove(token);
}

// A token counts only while it is known, its user exists and the version stored with it equals the
// user's.
std::optional<qint64> FakeAccounts::userForToken(const QString& token) const {
    const auto it = tokens_.constFind(token);
    if (it == tokens_.constEnd())
        return std::nullopt;
    const auto user = users_.constFind(it->first);
    if (user == users_.constEnd() || user->tokenVersion != it->second)
        return std::nullopt;
    return it->first;
}

std::optional<qint64> FakeAccounts::userForIdentifier(const QString& identifier) const {
    const User* user = find(identifier);
    return user ? std::optional<qint64>(user->id) : std::nullopt;
}

std::optional<QString> FakeAccounts::verificationCode(const QString& identifier) const {
    const User* user = find(identifier);
    if (!user || !verificationCodes_.contains(user->id))
        return std::nullopt;
    return verificationCodes_.value(user->id);
}

// The map is keyed by token, so the user is found by a scan. forgotPassword drops a user's older
// tokens, so there is at most one to find.
std::optional<QString> FakeAccounts::passwordResetToken(const QString& email) const {
    const User* user = find(email);
    if (!user)
        return std::nullopt;
    for (auto it = resetTokens_.constBegin(); it != resetTokens_.constEnd(); ++it) {
        if (it.value() == user->id)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QJsonObject> FakeAccounts::userJson(qint64 userId) const {
    const auto it = users_.constFind(userId);
    if (it == users_.constEnd())
        return std::nullopt;
    return toJson(*it);
}

// Lets a chosen user be the one a started sign-in ends with. Binding again replaces both user and
// code, so the earlier code no longer works; an unknown state gives an empty string.
QString FakeAccounts::bindWebSignIn(const QString& state, qint64 userId) {
    auto it = webSignIns_.find(state);
    if (it == webSignIns_.end())
        return {};
    it->userId = userId;
    it->code = randomHex(16);
    return it->code;
}

// Gives each provider one standing account, found again by its email and created on first use. It
// has no password, so login refuses it.
std::optional<qint64> FakeAccounts::webSignInUser(const QString& provider) {
    const QString email = provider + ".user@cadrel.local";
    if (const User* user = find(email))
        return user->id;
    const qint64 id = addUser(provider + "_user", email, QString(), true);
    users_[id].authProvider = provider;
    users_[id].name = provider == "apple" ? "Apple User" : "Google User";
    return id;
}

// Sign-ins already bound to the user stay behind; exchangeCode checks that the account still
// exists before it accepts them.
void FakeAccounts::removeUser(qint64 userId) {
    users_.remove(userId);
    verificationCodes_.remove(userId);
    // erase returns the next entry, and the erased iterator must not be advanced, hence the loop
    // without a step of its own.
    for (auto it = tokens_.begin(); it != tokens_.end();)
        it = it->first == userId ? tokens_.erase(it) : std::next(it);
    for (auto it = resetTokens_.begin(); it != resetTokens_.end();)
        it = it.value() == userId ? resetTokens_.erase(it) : std::next(it);
}

// Checks the format of all fields before looking for duplicates, and gives no token: the new user
// has to pass verifyEmail first. Username and email are trimmed, the password is taken as typed.
FakeReply FakeAccounts::registerUser(const QJsonObject& body) {
    const QString username = text(body, "username").trimmed();
    const QString email = text(body, "email").trimmed();
    const QString password = text(body, "password");
    if (!validUsername(username))
        return FakeReply::badRequest("Username must be 3-30 letters, digits, dots, dashes or underscores");
    if (!email.contains('@') || email.startsWith('@') || email.endsWith('@'))
        return FakeReply::badRequest("Please enter a valid email address");
    if (password.size() < 8)
        return FakeReply::badRequest("Password must be at least 8 characters");
    if (usernameTaken(username))
        return FakeReply::error(409, "Username is already taken");
    if (find(email))
        return FakeReply::error(409, "An account with this email already exists");
    addUser(username, email, password, false);
    return FakeReply::ok(
        QJsonObject{{"message", "Account created. Check your email for a verification code."},
                    {"requiresVerification", true}},
        201);
}

FakeReply FakeAccounts::verifyEmail(const QJsonObject& body) {
    User* user = find(text(body, "identifier"));
    const QString code = text(body, "code").trimmed();
    // An unknown account, one with no code waiting and a wrong code all get the same answer.
    if (!user || !verificationCodes_.contains(user->id) || verificationCodes_.value(user->id) != code)
        return FakeReply::badRequest("Invalid or expired verification code");
    // The code works once; a second try finds none stored.
    verificationCodes_.remove(user->id);
    user->emailVerified = true;
    return authResponse(user->id);
}

FakeReply FakeAccounts::resendVerificationCode(const QJsonObject& body) {
    User* user = find(text(body, "identifier"));
    if (user && user->emailVerified)
        return FakeReply::badRequest("Email is already verified");
    // Replaces the stored code, so the one sent before stops working.
    if (user)
        verificationCodes_.insert(user->id, newCode());
    // Unknown identifiers get the same answer, so the endpoint does not reveal accounts.
    return FakeReply::ok(QJsonObject{{"message", "Verification code sent"}});
}

FakeReply FakeAccounts::login(const QJsonObject& body) {
    const User* user = find(text(body, "identifier"));
    // Accounts made through a provider have an empty password. Without the isEmpty test, a request
    // with no password would match them.
    if (!user || user->password.isEmpty() || user->password != text(body, "password"))
        return FakeReply::error(401, "Invalid credentials");
    // Comes after the password check, so only someone who knows the password learns that the email
    // is unverified.
    if (!user->emailVerified)
        return FakeReply::error(403, "Please verify your email before signing in", "EMAIL_NOT_VERIFIED");
    return authResponse(user->id);
}

FakeReply FakeAccounts::forgotPassword(const QJsonObject& body) {
    if (const User* user = find(text(body, "email")); user && !user->email.isEmpty()) {
        // Older tokens go first, so only the latest reset token of an account works.
        for (auto it = resetTokens_.begin(); it != resetTokens_.end();)
            it = it.value() == user->id ? resetTokens_.erase(it) : std::next(it);
        resetTokens_.insert(randomHex(16), user->id);
    }
    return FakeReply::ok(QJsonObject{{"message", "If an account exists, a reset link has been sent"}});
}

FakeReply FakeAccounts::resetPassword(const QJsonObject& body) {
    const QString token = text(body, "token");
    const QString password = text(body, "password");
    if (!resetTokens_.contains(token))
        return FakeReply::badRequest("Invalid or expired reset token");
    // Checked before the token is taken, so a password that is too short leaves the token usable
    // for another try.
    if (password.size() < 8)
        return FakeReply::badRequest("Password must be at least 8 characters");
    // take() removes the token, which makes it single-use. The user is still there, because
    // removeUser also erases the user's reset tokens.
    User& user = users_[resetTokens_.take(token)];
    user.password = password;
    ++user.tokenVersion; // signs out every session of the account
    return FakeReply::ok(QJsonObject{{"message", "Password updated"}});
}

FakeReply FakeAccounts::me(qint64 userId) const {
    return FakeReply::ok(QJsonObject{{"user", toJson(users_.value(userId))}});
}

// Changes only the fields present in the body and hands back the caller's token as it came. The
// username is checked before anything is stored, so a refused request changes nothing, not even
// the name.
FakeReply FakeAccounts::updateProfile(qint64 userId, const QString& token, const QJsonObject& body) {
    User& user = users_[userId];
    if (body.contains("username")) {
        const QString username = body.value("username").toString().trimmed();
        if (!validUsername(username))
            return FakeReply::badRequest(
                "Username must be 3-30 letters, digits, dots, dashes or underscores");
        // usernameTaken would also find the user's own entry, so a name that differs only in case,
        // such as "ann" to "Ann", skips that test.
        if (username.compare(user.username, Qt::CaseInsensitive) != 0 && usernameTaken(username))
            return FakeReply::error(409, "Username is already taken");
        user.username = username;
    }
    if (body.contains("name"))
        user.name = body.value("name").toString();
    return FakeReply::ok(QJsonObject{{"token", token}, {"user", toJson(user)}});
}

// Uses the identity token's text itself as the subject. It looks for an account with that subject,
// then for one with the same email, and creates one only when both fail.
FakeReply FakeAccounts::appleSignIn(const QJsonObject& body) {
    const QString subject = text(body, "identityToken");
    if (subject.isEmpty())
        return FakeReply::badRequest("Invalid identity token");
    for (const User& user : std::as_const(users_)) {
        if (user.appleSubject == subject)
            return authResponse(user.id);
    }
    const QJsonObject details = body.value("user").toObject();
    QString email = details.value("email").toString();
    if (email.isEmpty())
        email = "apple-" + subject.left(12) + "@privaterelay.cadrel.local";
    if (const User* existing = find(email))
        return authResponse(existing->id);
    // The part before the @, without characters a username may not have: "jo+x" becomes "jox". The
    // cut at 24 leaves room for added digits within the limit of 30.
    QString username = email.section('@', 0, 0).remove(QRegularExpression("[^A-Za-z0-9_.-]")).left(24);
    // Adds random digits until the name is long enough and free: "jo" might become "jo4".
    while (username.size() < 3 || usernameTaken(username))
        username += QString::number(QRandomGenerator::global()->bounded(10));
    const qint64 id = addUser(username, email, QString(), true);
    users_[id].authProvider = "apple";
    users_[id].appleSubject = subject;
    users_[id].name = details.value("name").toString();
    return authResponse(id);
}

FakeReply FakeAccounts::deleteAccount(qint64 userId, const QJsonObject& body) {
    // This reference ends with removeUser below, so it must not be used after that call. An
    // account without a password needs no confirmation.
    const User& user = users_[userId];
    // Password accounts confirm with the password; 403 rather than 401 so that a typo does not sign out.
    if (!user.password.isEmpty() && text(body, "password") != user.password)
        return FakeReply::error(403, "Incorrect password");
    removeUser(userId);
    return FakeReply::ok(QJsonObject{{"success", true}});
}

// A badly formed name is reported as not available rather than as an error.
FakeReply FakeAccounts::usernameAvailable(const QString& username) const {
    return FakeReply::ok(QJsonObject{{"available", validUsername(username) && !usernameTaken(username)}});
}

FakeReply FakeAccounts::webSignInStart(const QString& provider, const QString& baseUrl,
                                       const QJsonObject& body) {
    const QString nonce = text(body, "client_nonce");
    if (nonce.isEmpty())
        return FakeReply::badRequest("client_nonce is required");
    const QString state = randomHex(16);
    // No user and an empty code mark the sign-in as started but not bound.
    webSignIns_.insert(state, WebSignIn{provider, nonce, text(body, "platform"), std::nullopt, QString()});
    QUrl authUrl(baseUrl + "/fake-auth/" + provider);
    authUrl.setQuery(QUrlQuery{{"state", state}});
    return FakeReply::ok(QJsonObject{{"auth_url", authUrl.toString()}, {"state", state}});
}

// Ends with the user bound earlier, or else with the provider's standing account. A code that
// already exists is used again, so repeated calls for one state give the same callback address.
std::optional<QString> FakeAccounts::webSignInCallback(const QString& provider, const QString& state) {
    const auto it = webSignIns_.constFind(state);
    if (it == webSignIns_.constEnd() || it->provider != provider)
        return std::nullopt;
    const qint64 userId = it->userId ? *it->userId : *webSignInUser(provider);
    const QString code = it->code.isEmpty() ? bindWebSignIn(state, userId) : it->code;
    QUrl callback("cadrel://auth/callback");
    callback.setQuery(QUrlQuery{{"code", code}, {"state", state}, {"client_nonce", it->clientNonce}});
    return callback.toString(QUrl::FullyEncoded);
}

FakeReply FakeAccounts::exchangeCode(const QJsonObject& body) {
    const QString state = text(body, "state");
    const auto it = webSignIns_.constFind(state);
    // The isEmpty test matters: a sign-in not yet bound has an empty code, which a request without
    // a code would otherwise match.
    if (it == webSignIns_.constEnd() || it->code.isEmpty() || it->code != text(body, "code") ||
        it->clientNonce != text(body, "client_nonce") || !it->userId || !users_.contains(*it->userId))
        return FakeReply::badRequest("Invalid or expired sign-in code");
    // Copied first, because removing the entry ends what the iterator points to.
    const qint64 userId = *it->userId;
    webSignIns_.remove(state); // one-time
    return authResponse(userId);
}

// An empty name is sent as null, while an empty email is left out altogether. The password is not
// included.
QJsonObject FakeAccounts::toJson(const User& user) {
    QJsonObject json{{"id", user.id},
                     {"username", user.username},
                     {"emailVerified", user.emailVerified},
                     {"authProvider", user.authProvider},
                     {"tokenVersion", user.tokenVersion}};
    json.insert("name", user.name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(user.name));
    if (!user.email.isEmpty())
        json.insert("email", user.email);
    return json;
}

// Issues a new token on each call; the user's earlier ones stay valid.
FakeReply FakeAccounts::authResponse(qint64 userId) {
    return FakeReply::ok(QJsonObject{{"token", issueToken(userId)}, {"user", toJson(users_.value(userId))}});
}

QString FakeAccounts::newCode() {
    // The upper bound is exclusive, so codes run from 100000 to 999999 and have six digits without
    // padding.
    return QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
}

// Matches a username or email regardless of case and returns a pointer into users_, valid only
// until that container changes. Blank input finds nobody.
FakeAccounts::User* FakeAccounts::find(const QString& identifier) {
    const QString wanted = identifier.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (User& user : users_) {
        if (user.username.compare(wanted, Qt::CaseInsensitive) == 0 ||
            (!user.email.isEmpty() && user.email.compare(wanted, Qt::CaseInsensitive) == 0))
            return &user;
    }
    return nullptr;
}

const FakeAccounts::User* FakeAccounts::find(const QString& identifier) const {
    // Casting const away is harmless here because the other overload only searches.
    return const_cast<FakeAccounts*>(this)->find(identifier);
}

// Compares usernames only, regardless of case; unlike find, it neither trims nor looks at emails.
bool FakeAccounts::usernameTaken(const QString& username) const {
    for (const User& user : users_) {
        if (user.username.compare(username, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace cadrel::test
