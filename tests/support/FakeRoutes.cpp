/*
 * Maps the HTTP paths of a fake service onto methods of a FakeBackend. A request goes through
 * intercept() first, which logs it and may answer it with an injected fault. Otherwise
 * Router::handle() locks the backend, checks the bearer token, parses the body and runs the
 * endpoint's action, and write() sends the FakeReply that comes back. Uploaded files, the web
 * sign-in page and the 404 fallback register on the server directly, but pass intercept() too. The
 * handlers live in the server and hold a reference to the backend, so the backend must outlive the
 * server, and the catch-all patterns must be registered last.
 */
#include "tests/support/FakeRoutes.h"

#include "tests/support/FakeBackend.h"
#include "tests/support/FakeRequest.h"

#include <QJsonArray>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <functional>

namespace cadrel::test {

namespace {

// With `none` the Authorization header is not even looked at: userId stays 0 and token stays
// empty, also when the client sent a valid token.
enum class Auth { none, required };

// One request as an endpoint sees it: the caller, the path captures and the parsed body.
struct Call {
    // Refers to the server's own request, so a Call is usable only while its handler runs; an
    // action must not keep it.
    const httplib::Request& http;
    FakeRequest request;
    qint64 userId = 0;
    QString token;
    // Undefined when the request had no body. Text that does not parse never gets this far, since
    // handle() answers it with 400.
    QJsonValue body;

    // Index 0 is the whole matched path; the captures of the pattern count from 1.
    QString arg(int index) const { return QString::fromStdString(http.matches[index].str()); }
    // toLongLong() gives 0 for text that is no number or does not fit 64 bits, so an id with too
    // many digits arrives as 0 rather than as an error.
    qint64 id(int index) const { return arg(index).toLongLong(); }
    // Any body that is not an object, including a missing one, reads as an empty object here.
    // Actions that must tell these cases apply objectBody() or look at `body` itself.
    QJsonObject object() const { return body.toObject(); }
};

using Action = std::function<FakeReply(FakeBackend&, const Call&)>;

// A reply without a body sets the status alone, which leaves the response without a Content-Type.
void write(httplib::Response& res, const FakeReply& reply) {
    res.status = reply.status;
    if (reply.hasBody)
        res.set_content(reply.bodyBytes().toStdString(), "application/json");
}

// A valid empty feed page followed by spaces, in pieces; stops early when the client goes away.
// A trickle announces its length (pieces of a chunked body reach the client only at its end); a
// flood, sent without pauses, goes chunked so its size shows only while it is read.
void stream(FakeBackend& backend, const FakeFault& fault, httplib::Response& res) {
    // The status is fixed before the first byte goes out, so a client that is cut off midway has
    // still seen a 200.
    res.status = 200;
    const std::string head = R"({"items":[]})";
    // The page is never cut short: a streamBytes below the 12 bytes of `head` is raised to 12, so
    // the JSON stays valid.
    const qint64 total = std::max<qint64>(fault.streamBytes, qint64(head.size()));
    // Builds the bytes from `offset` on without keeping a position. With a total of 20 and a chunk
    // of 8, offset 0 gives `{"items"`, offset 8 gives `:[]}` and four spaces, and offset 16 gives
    // the last four spaces. The chunk has to be above zero, otherwise the offset would never move
    // on. Head and sizes are captured by value because the server calls the providers after
    // stream() has returned.
    const auto piece = [head, total, chunk = fault.streamChunk](size_t offset) {
        std::string bytes(size_t(std::min(chunk, total - qint64(offset))), ' ');
        // Overwrites the leading spaces with the part of `head` that falls into this piece; past
        // its end the loop does not run at all.
        for (size_t i = 0; i < bytes.size() && offset + i < head.size(); ++i)
            bytes[i] = head[offset + i];
        return bytes;
    };
    if (fault.streamInterval.count() == 0) {
        // The zero interval selects the flood. No length is declared, so the provider has to end
        // the body itself through sink.done().
        res.set_chunked_content_provider("application/json",
                                         [piece, total](size_t offset, httplib::DataSink& sink) {
                                             if (qint64(offset) >= total) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const std::string bytes = piece(offset);
                                             // A failed write returns false, which makes the
                                             // server give up on the response; this is how a
                                             // departed client ends the stream.
                                             return sink.write(bytes.data(), bytes.size());
                                         });
        return;
    }
    // With the length declared, the server asks for pieces until `total` bytes are written, so
    // there is no done() here.
    res.set_content_provider(
        size_t(total), "application/json",
        [&backend, piece, interval = fault.streamInterval](size_t offset, size_t, httplib::DataSink& sink) {
            // The first piece goes out at once and each later one after a pause, so a total of 20
            // in chunks of 8 takes two intervals. The pause goes through backend.traffic rather
            // than a plain sleep, like the other waits of the fake.
            if (offset > 0)
                backend.traffic.wait(interval);
            const std::string bytes = piece(offset);
            return sink.write(bytes.data(), bytes.size());
        });
}

// Logs the request and applies the injected fault, if any. True when the fault has answered
// (or dropped) the request, so the endpoint must not run. Runs outside the state lock.
bool intercept(FakeBackend& backend, const httplib::Request& req, httplib::Response& res) {
    // Logged before a fault is chosen, so dropped, held and failed requests show up in the log
    // too.
    backend.traffic.record(FakeRoutes::describe(req));
    // Taken once per request, because the answer decides the whole of what follows.
    const FakeFault fault = backend.traffic.faults().next();
    // The short circuit means that hold() is entered only for a request that is to be held. A
    // false result from it is treated like a drop.
    const bool dropHeld = fault.hold && !backend.traffic.hold();
    // A delay alone does not answer the request: after it the function falls through to the other
    // faults or returns false, and the endpoint runs late. Combined with a hold, the delay starts
    // once the hold has ended.
    if (fault.delay.count() > 0)
        backend.traffic.wait(fault.delay);
    if (fault.drop || dropHeld) {
        // Picks out the one connection by the client's port, so requests on other connections go
        // on. The client sees its connection end without an answer.
        FakeTraffic::shutdownConnections(backend.port, req.remote_port);
        return true;
    }
    // The order of these checks is the precedence: a drop wins over a stream, and a stream wins
    // over a fixed status.
    if (fault.streamBytes > 0) {
        stream(backend, fault, res);
        return true;
    }
    if (fault.status) {
        res.status = *fault.status;
        std::string contentType = "application/json";
        // Content-Type is held back and given to set_content(), which writes that header itself;
        // adding it here as well would set it in two places. It therefore has an effect only when
        // the fault has a body.
        for (const auto& [name, value] : fault.headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = value.toStdString();
            else
                res.set_header(name.toStdString(), value.toStdString());
        }
        if (!fault.body.isEmpty())
            res.set_content(fault.body.toStdString(), contentType);
        // An injected status replaces the endpoint even when it is a success such as 200: the
        // backend's state stays as it was.
        return true;
    }
    return false;
}

// Registers actions under an HTTP method and a pattern, and wraps each in the same steps of
// logging, faults, authentication and body parsing. It is needed only during registration; nothing
// in the server points back to it.
class Router {
public:
    Router(httplib::Server& server, FakeBackend& backend) : server_(server), backend_(backend) {}

    void get(const std::string& pattern, Auth auth, Action action) {
        add("GET", pattern, auth, std::move(action));
    }
    void post(const std::string& pattern, Auth auth, Action action) {
        add("POST", pattern, auth, std::move(action));
    }
    void put(const std::string& pattern, Auth auth, Action action) {
        add("PUT", pattern, auth, std::move(action));
    }
    void patch(const std::string& pattern, Auth auth, Action action) {
        add("PATCH", pattern, auth, std::move(action));
    }
    void del(const std::string& pattern, Auth auth, Action action) {
        add("DELETE", pattern, auth, std::move(action));
    }

private:
    // The five public methods differ only in the method name they pass here.
    void add(const std::string& method, const std::string& pattern, Auth auth, Action action) {
        // Captures the backend and not `this`, because the Router is a local of
        // FakeRoutes::install() and is gone when the first request arrives. The action is copied
        // into the handler.
        httplib::Server::Handler handler = [&backend = backend_, auth, action](const httplib::Request& req,
                                                                               httplib::Response& res) {
            // Spans the fault as well as the endpoint, so a request that is held or delayed is
            // still being handled.
            const FakeTraffic::Handling handling(backend.traffic);
            if (!intercept(backend, req, res))
                write(res, handle(backend, req, auth, action));
        };
        // The last branch takes every other name, so a further HTTP method needs a branch of its
        // own or it would be registered as DELETE.
        if (method == "GET")
            server_.Get(pattern, handler);
        else if (method == "POST")
            server_.Post(pattern, handler);
        else if (method == "PUT")
            server_.Put(pattern, handler);
        else if (method == "PATCH")
            server_.Patch(pattern, handler);
        else
            server_.Delete(pattern, handler);
    }

    // Runs one action under the state lock and returns its reply. The lock is released on return,
    // before write() sends anything.
    static FakeReply handle(FakeBackend& backend, const httplib::Request& req, Auth auth,
                            const Action& action) {
        // Taken only after intercept() has finished. Were it held during a fault, one delayed or
        // held request would block the other endpoints and the test's own access to the state.
        std::lock_guard lock(backend.mutex);
        Call call{req, FakeRoutes::describe(req), 0, QString(), QJsonValue(QJsonValue::Undefined)};
        // Authentication comes before the body, so a request with both a bad token and broken JSON
        // gets 401 and not 400.
        if (auth == Auth::required) {
            const QByteArray header = call.request.header("Authorization");
            if (!header.startsWith("Bearer "))
                return FakeReply::error(401, "Authentication required");
            // Skips the seven characters of "Bearer ", so "Bearer abc" gives "abc". The prefix is
            // compared case-sensitively.
            call.token = QString::fromUtf8(header.mid(7));
            const auto user = backend.accounts.userForToken(call.token);
            if (!user)
                return FakeReply::error(401, "Invalid or expired token");
            call.userId = *user;
        }
        // An empty body leaves call.body undefined and is no error at this point; the check below
        // therefore means that there was text and it could not be parsed.
        if (!call.request.body.isEmpty()) {
            call.body = call.request.json();
            if (call.body.isUndefined())
                return FakeReply::badRequest("Invalid JSON body");
        }
        return action(backend, call);
    }

    // Both are references, so the Router owns neither the server nor the backend.
    httplib::Server& server_;
    FakeBackend& backend_;
};

// One capture per use, so a pattern with two of these yields id(1) and id(2) from left to right.
// Words such as "counts" do not match, while a negative number does and reaches the action instead
// of the 404 fallback.
const std::string kId = R"((-?\d+))";
// Takes one path segment of any characters but a slash, so it also matches literal words in that
// place.
const std::string kToken = R"(([^/]+))";

// Endpoints that take a JSON object answer 400 to any other body.
Action objectBody(Action action) {
    // The returned action owns a copy of the wrapped one, since it outlives this call.
    return [action](FakeBackend& backend, const Call& call) {
        // A missing body passes and the action sees an empty object, so it reports absent fields
        // in its own way. A body like `[1]` is refused here.
        if (!call.body.isUndefined() && !call.body.isObject())
            return FakeReply::badRequest("Expected a JSON object");
        return action(backend, call);
    };
}

// Sign-in, registration and profile endpoints. The ones a client needs before it has a token use
// Auth::none; those that act on an existing account take its id from the token, never from the
// body.
void installAccounts(Router& r) {
    r.post("/api/auth/login", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.login(c.object()); }));
    r.post("/api/auth/register", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.registerUser(c.object()); }));
    r.post("/api/auth/verify-email", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.verifyEmail(c.object()); }));
    r.post("/api/auth/resend-verification-code", Auth::none, objectBody([](FakeBackend& b, const Call& c) {
               return b.accounts.resendVerificationCode(c.object());
           }));
    r.post("/api/auth/forgot-password", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.forgotPassword(c.object()); }));
    r.post("/api/auth/reset-password", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.resetPassword(c.object()); }));
    r.get("/api/auth/me", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.accounts.me(c.userId); });
    // Passes the caller's token along with the user id, which the other account endpoints do not
    // need.
    r.put("/api/auth/profile", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
              return b.accounts.updateProfile(c.userId, c.token, c.object());
          }));
    // The base URL goes in because the sign-in page that installWebSignInPage() serves is on this
    // same server.
    r.post("/api/auth/apple/start", Auth::none, objectBody([](FakeBackend& b, const Call& c) {
               return b.accounts.webSignInStart("apple", b.baseUrl, c.object());
           }));
    r.post("/api/auth/apple", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.appleSignIn(c.object()); }));
    r.del("/api/auth/delete-account", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
              // Accounts and library are separate stores, so the library has to be cleared here.
              // That happens only after a 200; a refused deletion leaves the user's data in place.
              FakeReply reply = b.accounts.deleteAccount(c.userId, c.object());
              if (reply.status == 200)
                  b.library.removeUser(c.userId);
              return reply;
          }));
    r.get("/api/auth/username-available", Auth::none, [](FakeBackend& b, const Call& c) {
        return b.accounts.usernameAvailable(c.request.queryValue("username"));
    });
    r.post("/api/auth/google/start", Auth::none, objectBody([](FakeBackend& b, const Call& c) {
               return b.accounts.webSignInStart("google", b.baseUrl, c.object());
           }));
    r.post("/api/auth/exchange", Auth::none,
           objectBody([](FakeBackend& b, const Call& c) { return b.accounts.exchangeCode(c.object()); }));
    // Sits with the account endpoints but is answered by the library.
    r.post("/api/onboarding/complete", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.completeOnboarding(c.userId, c.object());
           }));
}

// Endpoints for prompts, their trash, versions and sharing. The user id goes into each library
// call next to the ids from the path: id(1) is the prompt and id(2), where there is one, the
// version.
void installPrompts(Router& r) {
    r.get("/api/prompts", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listPrompts(c.userId, c.request); });
    r.post("/api/prompts", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.createPrompt(c.userId, c.object());
           }));
    r.get("/api/prompts/counts", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.promptCounts(c.userId); });
    r.get("/api/prompts/deleted", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.deletedPrompts(c.userId); });
    r.get("/api/prompts/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.getPrompt(c.userId, c.id(1)); });
    r.put("/api/prompts/" + kId, Auth::required, objectBody([](FakeBackend& b, const Call& c) {
              // Stays nullopt without the header, which is not the same as a header with an empty
              // value. FakeService::updatePrompt() passes nullopt in the same place.
              std::optional<QString> stamp;
              if (c.request.hasHeader("If-Unmodified-Since"))
                  stamp = QString::fromUtf8(c.request.header("If-Unmodified-Since"));
              return b.library.updatePrompt(c.userId, c.id(1), c.object(), stamp);
          }));
    r.del("/api/prompts/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.deletePrompt(c.userId, c.id(1)); });
    r.post("/api/prompts/" + kId + "/restore", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.restorePrompt(c.userId, c.id(1)); });
    r.del("/api/prompts/" + kId + "/permanent", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.purgePrompt(c.userId, c.id(1)); });
    // Pin and archive are toggles without a body: they share one library method and differ in the
    // name of the flag, so sending the same request twice flips the flag twice.
    r.post("/api/prompts/" + kId + "/pin", Auth::required, [](FakeBackend& b, const Call& c) {
        return b.library.togglePromptFlag(c.userId, c.id(1), "pinned");
    });
    r.post("/api/prompts/" + kId + "/archive", Auth::required, [](FakeBackend& b, const Call& c) {
        return b.library.togglePromptFlag(c.userId, c.id(1), "archived");
    });
    r.post("/api/prompts/" + kId + "/copy", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.trackCopy(c.userId, c.id(1)); });
    r.get("/api/prompts/" + kId + "/versions", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listVersions(c.userId, c.id(1)); });
    r.get("/api/prompts/" + kId + "/versions/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.getVersion(c.userId, c.id(1), c.id(2)); });
    // Hands over the raw body instead of object(), so that the library can tell a missing body
    // from an empty object.
    r.post("/api/prompts/" + kId + "/versions/" + kId + "/restore", Auth::required,
           objectBody([](FakeBackend& b, const Call& c) {
               return b.library.restoreVersion(c.userId, c.id(1), c.id(2), c.body);
           }));
    // Prompts and collections share one implementation; the string says which kind the id belongs
    // to, and unshare has to be given the same one.
    r.post("/api/prompts/" + kId + "/share", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.share(c.userId, "prompt", c.id(1), c.object());
           }));
    r.del("/api/prompts/" + kId + "/share", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.unshare(c.userId, "prompt", c.id(1)); });
}

// Links are addressed by their share token, taken as text with arg(1), and not by a numeric id.
// Opening a link needs no account; looking at its context or saving it does.
void installShares(Router& r) {
    // The collection forms first: "/api/share/collection/..." would otherwise match "/api/share/{token}".
    r.get("/api/share/collection/" + kToken + "/context", Auth::required, [](FakeBackend& b, const Call& c) {
        return b.library.shareContext(c.userId, "collection", c.arg(1));
    });
    r.post("/api/share/collection/" + kToken + "/save", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.saveSharedCollection(c.userId, c.arg(1)); });
    // GET opens a link without a password and passes nullopt; POST on the same path carries one.
    r.get("/api/share/collection/" + kToken, Auth::none, [](FakeBackend& b, const Call& c) {
        return b.library.openSharedCollection(c.arg(1), std::nullopt);
    });
    // A body without "password" gives an empty string and not nullopt, so the library still sees
    // this as an attempt with a password.
    r.post("/api/share/collection/" + kToken, Auth::none, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.openSharedCollection(c.arg(1), c.object().value("password").toString());
           }));
    r.get("/api/share/" + kToken + "/context", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.shareContext(c.userId, "prompt", c.arg(1)); });
    // As with restoring a version, the raw body is passed so that a missing one stays
    // recognisable.
    r.post("/api/share/" + kToken + "/save", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.saveSharedPrompt(c.userId, c.arg(1), c.body);
           }));
    r.get("/api/share/" + kToken, Auth::none,
          [](FakeBackend& b, const Call& c) { return b.library.openSharedPrompt(c.arg(1), std::nullopt); });
    // Mirrors the collection form above: POST always hands over a string, empty when the member is
    // missing.
    r.post("/api/share/" + kToken, Auth::none, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.openSharedPrompt(c.arg(1), c.object().value("password").toString());
           }));
}

// Endpoints for collections, the prompts in them and their sharing. In the paths id(1) is the
// collection.
void installCollections(Router& r) {
    r.get("/api/collections", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listCollections(c.userId, false); });
    r.post("/api/collections", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.createCollection(c.userId, c.object());
           }));
    // The same library call as the plain list, with the flag turned to ask for the deleted ones.
    r.get("/api/collections/deleted", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listCollections(c.userId, true); });
    // The one endpoint here that takes an array, so it is not wrapped in objectBody() and checks
    // the body itself. A missing body is no array either and gets 400.
    r.put("/api/collections/reorder", Auth::required, [](FakeBackend& b, const Call& c) {
        if (!c.body.isArray())
            return FakeReply::badRequest("Expected a JSON array");
        return b.library.reorderCollections(c.userId, c.body.toArray());
    });
    r.patch("/api/collections/" + kId, Auth::required, objectBody([](FakeBackend& b, const Call& c) {
                return b.library.updateCollection(c.userId, c.id(1), c.object());
            }));
    r.del("/api/collections/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.deleteCollection(c.userId, c.id(1)); });
    r.post("/api/collections/" + kId + "/restore", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.restoreCollection(c.userId, c.id(1)); });
    r.del("/api/collections/" + kId + "/permanent", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.purgeCollection(c.userId, c.id(1)); });
    r.get("/api/collections/" + kId + "/prompts", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.collectionPrompts(c.userId, c.id(1)); });
    r.post("/api/collections/" + kId + "/prompts", Auth::required,
           objectBody([](FakeBackend& b, const Call& c) {
               return b.library.addToCollection(c.userId, c.id(1), c.object());
           }));
    // Here id(1) is the collection and id(2) the prompt to take out of it.
    r.del("/api/collections/" + kId + "/prompts/" + kId, Auth::required, [](FakeBackend& b, const Call& c) {
        return b.library.removeFromCollection(c.userId, c.id(1), c.id(2));
    });
    r.post("/api/collections/" + kId + "/share", Auth::required,
           objectBody([](FakeBackend& b, const Call& c) {
               return b.library.share(c.userId, "collection", c.id(1), c.object());
           }));
    r.del("/api/collections/" + kId + "/share", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.unshare(c.userId, "collection", c.id(1)); });
}

// Endpoints for stitches and templates, built like those for prompts.
void installStitchesAndTemplates(Router& r) {
    r.get("/api/stitches", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listStitches(c.userId); });
    r.post("/api/stitches", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.createStitch(c.userId, c.object());
           }));
    r.get("/api/stitches/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.getStitch(c.userId, c.id(1)); });
    r.put("/api/stitches/" + kId, Auth::required, objectBody([](FakeBackend& b, const Call& c) {
              return b.library.updateStitch(c.userId, c.id(1), c.object());
          }));
    // The shorter PUT pattern registered just above does not catch this path, because a pattern
    // has to match the whole path and not only its beginning.
    r.put("/api/stitches/" + kId + "/prompts", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
              return b.library.setStitchPrompts(c.userId, c.id(1), c.object());
          }));
    r.del("/api/stitches/" + kId, Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.deleteStitch(c.userId, c.id(1)); });
    r.post("/api/stitches/" + kId + "/restore", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.restoreStitch(c.userId, c.id(1)); });
    r.post("/api/stitches/" + kId + "/copy", Auth::required,
           [](FakeBackend& b, const Call& c) { return b.library.trackStitchCopy(c.userId, c.id(1)); });
    r.get("/api/templates", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.listTemplates(c.userId); });
    r.post("/api/templates", Auth::required, objectBody([](FakeBackend& b, const Call& c) {
               return b.library.saveTemplate(c.userId, c.object());
           }));
}

// Passes the whole request on, since the library reads the query parameters itself.
void installFeed(Router& r) {
    r.get("/api/sync/changes", Auth::required,
          [](FakeBackend& b, const Call& c) { return b.library.changes(c.userId, c.request); });
}

// Image uploads (Save as Prompt): the stored image's address, relative to the service.
void installUploads(Router& r) {
    r.post("/api/upload", Auth::required, [](FakeBackend& b, const Call& c) {
        // There is no objectBody() here: a body of another kind reads as an empty object and is
        // refused by the loop below with "Missing base64".
        const QJsonObject body = c.object();
        // Checked in this order, and the first member that is absent or not a string is the one
        // named in the answer.
        for (const char* key : {"base64", "filename", "contentType"}) {
            if (!body.value(key).isString())
                return FakeReply::badRequest(QStringLiteral("Missing %1").arg(QLatin1String(key)));
        }
        // The strict option makes a stray character an error. By default Qt skips such characters
        // and would store a damaged image without a word.
        const auto decoded = QByteArray::fromBase64Encoding(body.value("base64").toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            return FakeReply::badRequest(QStringLiteral("Invalid image data"));
        // Kept and served back under its address, so uploaded images load like any other.
        const QString path =
            QStringLiteral("/uploads/%1/%2")
                .arg(c.userId)
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(body.value("filename").toString())));
        // The file name was filled in last, so the percent signs of its encoding are not taken for
        // further placeholders. The user id in the path keeps equal names of two users apart,
        // while a second upload of a name by the same user replaces the first. The pair holds the
        // bytes and the content type, which installUploadedFiles() sends back.
        b.uploads[path.toStdString()] = {decoded.decoded, body.value("contentType").toString().toStdString()};
        return FakeReply::ok(QJsonObject{{"url", path}});
    });
}

// The AI endpoints answer canned proposals; a missing prompt text is refused as the service does.
QString textMember(const Call& c, const char* key) {
    // A member that is missing, not a string or made of blanks alone comes out empty, so callers
    // need just one isEmpty() check.
    return c.object().value(QLatin1String(key)).toString().trimmed();
}

FakeReply missingText() {
    return FakeReply::badRequest(QStringLiteral("Prompt text is required"));
}

// Only "improved" and "cached" depend on the arguments. For the text "Hi" the improved one is
// "Hi", a blank line and the fixed sentence, so a test can work out the expected answer.
QJsonObject suggestionFor(const QString& text, bool cached) {
    return QJsonObject{{"issues", QJsonArray{"The audience is not named"}},
                       {"suggestions", QJsonArray{"Say who the answer is for", "Ask for a length"}},
                       {"improved", text + "\n\nAnswer in three short paragraphs."},
                       {"noChangesNeeded", false},
                       {"remaining", 19},
                       {"cached", cached}};
}

// Answers that depend on the request alone, apart from the review of a stored prompt, which reads
// the library. Nothing here changes the backend.
void installAI(Router& r) {
    r.post("/api/prompts/suggest", Auth::required, objectBody([](FakeBackend&, const Call& c) {
               if (textMember(c, "promptText").isEmpty())
                   return missingText();
               return FakeReply::ok(suggestionFor(textMember(c, "promptText"), false));
           }));
    // A stored prompt's review; only "force=true" asks past the service's cache.
    r.post("/api/prompts/" + kId + "/suggest", Auth::required, [](FakeBackend& b, const Call& c) {
        // The lookup includes the user id, and a prompt that it does not find gives 404. The text
        // comes from the library and not from the request, and an empty one is not refused.
        const std::optional<QJsonObject> prompt = b.library.prompt(c.userId, c.id(1));
        if (!prompt)
            return FakeReply::notFound("Prompt");
        const QString text = prompt->value("prompt").toString().trimmed();
        // The comparison is exact: `force=true` reports cached as false, while `force=1` or no
        // parameter at all reports true.
        return FakeReply::ok(suggestionFor(text, c.request.queryValue("force") != QLatin1String("true")));
    });
    // The text must be there but does not influence the answer.
    r.post("/api/ai/enrich-prompt", Auth::required, objectBody([](FakeBackend&, const Call& c) {
               if (textMember(c, "promptText").isEmpty())
                   return missingText();
               return FakeReply::ok(
                   QJsonObject{{"improvedTitle", "Clear summary"},
                               {"improvedDescription", "Summarises a text for a busy reader."},
                               {"tags", QJsonArray{"writing", "summary"}},
                               {"noChangesNeeded", false},
                               {"suggestedOutputType", "markdown"}});
           }));
    // A draft follows the brief's goal; the rest of the brief only colours the description.
    r.post("/api/ai/draft-prompt", Auth::required, objectBody([](FakeBackend&, const Call& c) {
               // The title is the first 40 characters of the goal, so a goal of 55 characters
               // loses its last 15 there but appears in full in the prompt text.
               const QString goal = textMember(c, "goal");
               if (goal.isEmpty())
                   return FakeReply::badRequest(QStringLiteral("Goal is required"));
               const QString audience = textMember(c, "audience");
               return FakeReply::ok(
                   QJsonObject{{"title", goal.left(40)},
                               {"promptText", "You are a careful assistant. " + goal +
                                                  "\n\nAsk one question first if anything is unclear."},
                               {"description", audience.isEmpty() ? "Drafted from a goal."
                                                                  : "Drafted for " + audience + "."},
                               {"tags", QJsonArray{"drafted"}}});
           }));
    r.post("/api/ai/variants", Auth::required, objectBody([](FakeBackend&, const Call& c) {
               const QString prompt = textMember(c, "prompt");
               if (prompt.isEmpty())
                   return missingText();
               // A missing or non-integer count gives 3, 0 gives 1 and 9 gives 5. The upper limit
               // equals the number of endings below, so raising it needs more endings, or the loop
               // would read past the array.
               const int count = std::clamp(c.object().value("count").toInt(3), 1, 5);
               static const char* const endings[] = {"Keep it short.", "Use a numbered list.",
                                                     "Explain it to a newcomer.", "Give one example.",
                                                     "End with a summary line."};
               QJsonArray variants;
               // The endings are used in order, so a count of 2 always gives the "Keep it short."
               // and "Use a numbered list." variants.
               for (int i = 0; i < count; ++i)
                   variants.append(prompt + " " + endings[i]);
               return FakeReply::ok(QJsonObject{{"variants", variants}});
           }));
    // Answers the same for any object and, unlike its neighbours, does not ask for a text.
    r.post("/api/prompts/suggest-tags", Auth::required, objectBody([](FakeBackend&, const Call&) {
               return FakeReply::ok(QJsonObject{{"tags", QJsonArray{"writing", "summary"}},
                                                {"noAdditionalTagsNeeded", false},
                                                {"cached", false}});
           }));
    r.post("/api/ai/evaluate", Auth::required, objectBody([](FakeBackend&, const Call& c) {
               if (textMember(c, "promptText").isEmpty())
                   return missingText();
               return FakeReply::ok(QJsonObject{
                   {"scores", QJsonObject{{"clarity", 82}, {"specificity", 64}, {"safety", 41}}},
                   {"failureModes", QJsonArray{"Vague about the length", "No audience"}},
                   {"recommendedPromptText", textMember(c, "promptText") + " Answer in three sentences."}});
           }));
}

// The identity provider's page of a web sign-in: signs in at once and sends the browser back to the
// application's scheme with the code, the state and the client's nonce.
void installUploadedFiles(httplib::Server& server, FakeBackend& backend) {
    // Registered without the Router, because write() sends JSON whereas this sends raw bytes with
    // their stored type. No token is asked for.
    server.Get(R"(/uploads/.+)", [&backend](const httplib::Request& req, httplib::Response& res) {
        const FakeTraffic::Handling handling(backend.traffic);
        if (intercept(backend, req, res))
            return;
        // As in Router::handle(), the lock comes after intercept(), so a delayed download does not
        // block the state.
        std::lock_guard lock(backend.mutex);
        const auto found = backend.uploads.find(req.path);
        if (found == backend.uploads.end()) {
            write(res, FakeReply::notFound("Upload"));
            return;
        }
        // Copies the bytes into the response while the lock is still held, so a later upload
        // cannot change them during sending.
        res.set_content(found->second.first.toStdString(), found->second.second);
    });
}

// Answers the browser's visit during a web sign-in. It bypasses the Router because a success is a
// redirect and not a FakeReply. Another provider name than the two in the pattern ends in the 404
// fallback.
void installWebSignInPage(httplib::Server& server, FakeBackend& backend) {
    server.Get(
        R"(/fake-auth/(google|apple))", [&backend](const httplib::Request& req, httplib::Response& res) {
            const FakeTraffic::Handling handling(backend.traffic);
            if (intercept(backend, req, res))
                return;
            std::lock_guard lock(backend.mutex);
            // The state parameter ties this visit to the earlier start request. A missing one
            // reads as an empty string and is looked up like any other.
            const auto location =
                backend.accounts.webSignInCallback(QString::fromStdString(req.matches[1].str()),
                                                   QString::fromStdString(req.get_param_value("state")));
            if (!location) {
                write(res, FakeReply::badRequest("Unknown sign-in state"));
                return;
            }
            // A browser follows the Location header of a 302 by itself, which takes it to the
            // address that the accounts returned.
            res.status = 302;
            res.set_header("Location", location->toStdString());
        });
}

// Catches what no other pattern took. It has to be installed last, as ".*" matches every path. A
// known path with the wrong method lands here too: PATCH on "/api/prompts/5" gives 404.
void installFallback(httplib::Server& server, FakeBackend& backend) {
    const auto notFound = [&backend](const httplib::Request& req, httplib::Response& res) {
        // Unknown paths are logged and use up faults like known ones, so a test can see a call to
        // a wrong address in the request log.
        const FakeTraffic::Handling handling(backend.traffic);
        if (!intercept(backend, req, res))
            write(res, FakeReply::error(404, "Not found"));
    };
    server.Get(".*", notFound);
    server.Post(".*", notFound);
    server.Put(".*", notFound);
    server.Patch(".*", notFound);
    server.Delete(".*", notFound);
}

} // namespace

FakeRequest FakeRoutes::describe(const httplib::Request& req) {
    FakeRequest request;
    request.method = QByteArray::fromStdString(req.method);
    // `target` is the request line's address before decoding, whereas req.path is already decoded.
    // "/api/prompts?q=a%20b" splits into "/api/prompts" and "q=a%20b".
    const QByteArray target = QByteArray::fromStdString(req.target);
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    // An address that ends in a bare "?" gives an empty query, the same as an address without one.
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (const auto& [name, value] : req.headers) {
        // The server adds these itself; the client did not send them.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        // A header that was sent several times is kept several times.
        request.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    request.body = QByteArray::fromStdString(req.body);
    return request;
}

// Has to run before the server starts to listen. It must be called once for each new server, since
// the routes belong to the server and not to the backend.
void FakeRoutes::install(httplib::Server& server, FakeBackend& backend) {
    Router router(server, backend);
    installAccounts(router);
    installPrompts(router);
    installShares(router);
    installCollections(router);
    installStitchesAndTemplates(router);
    installFeed(router);
    installUploads(router);
    installAI(router);
    installUploadedFiles(server, backend);
    installWebSignInPage(server, backend);
    installFallback(server, backend);
}

} // namespace cadrel::test
