/*
 * Checks what saveSelection answers and what becomes of the text: a refusal comes back at once as
 * a message, while an accepted text returns nullopt and ends later in the saved signal or in
 * userMessage. The provider under test is a separate one, handed the graph's client, local writes
 * and auth.
 */
#include "app/shell/ServicesProvider.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

using namespace cadrel::app;
using cadrel::test::ShellFixture;

namespace {

ServicesProvider::Services servicesOf(RootServices& graph) {
    // The local writes are passed by address, so the result is of use only while the graph lives.
    return {graph.api(), &graph.localWrites(), graph.auth()};
}

} // namespace

TEST(ServicesProvider, RefusesWithAClearMessage) {
    ShellFixture f;
    ServicesProvider provider;
    QSignalSpy messages(&provider, &ServicesProvider::userMessage);
    EXPECT_EQ(provider.saveSelection("text"), ServicesProvider::notReadyMessage);

    auto graph = f.makeServices();
    provider.setServices(servicesOf(*graph));
    // Empty text is refused before the session is looked at: the session is not restored here
    // either, yet the answer is about the text.
    EXPECT_EQ(provider.saveSelection(""), ServicesProvider::noTextMessage);
    EXPECT_EQ(provider.saveSelection("text"), ServicesProvider::notReadyMessage); // session not restored yet
    // With no token stored, bootstrap() settles on signed out without a request, so the refusal
    // changes from not ready to signed out.
    QCoro::waitFor(graph->auth()->bootstrap());
    EXPECT_EQ(provider.saveSelection("text"), ServicesProvider::signedOutMessage);
    // Each of the four refusals above was also signalled, with the text as the second argument.
    ASSERT_EQ(messages.count(), 4);
    EXPECT_EQ(messages.last().at(1).toString(), ServicesProvider::signedOutMessage);
    EXPECT_EQ(f.service.requestCount(), 0);
}

TEST(ServicesProvider, SavesTheSelectionAsADraftAndCachesIt) {
    ShellFixture f;
    auto graph = f.makeServices();
    f.signIn(*graph);
    ServicesProvider provider;
    provider.setServices(servicesOf(*graph));
    QSignalSpy saved(&provider, &ServicesProvider::saved);
    // The nullopt means accepted, not yet saved; the signal tells of the save.
    EXPECT_EQ(provider.saveSelection("  \n"), std::nullopt); // white space is text
    ASSERT_TRUE(saved.wait(10000));

    const QJsonArray prompts = f.service.prompts(f.userId);
    ASSERT_EQ(prompts.size(), 1);
    const QJsonObject prompt = prompts.first().toObject();
    EXPECT_EQ(prompt["title"].toString(), "Saved from Services");
    EXPECT_EQ(prompt["prompt"].toString(), "  \n");
    EXPECT_EQ(prompt["outputType"].toString(), "text");
    EXPECT_TRUE(prompt["isDraft"].toBool());
    const qint64 id = saved.first().first().toLongLong();
    ASSERT_NE(graph->libraryStore()->prompt(id), nullptr);
    EXPECT_EQ(graph->libraryStore()->prompt(id)->promptText(), "  \n");
}

// A save the service refuses used to vanish without a word; the user now hears why.
TEST(ServicesProvider, TellsTheUserWhenTheCreateFails) {
    ShellFixture f;
    auto graph = f.makeServices();
    f.signIn(*graph);
    ServicesProvider provider;
    provider.setServices(servicesOf(*graph));
    QSignalSpy messages(&provider, &ServicesProvider::userMessage);
    // Armed after the sign-in, so that the create request is the one to meet the 500.
    f.service.failNext(1, 500, R"({"error":"Storage is full"})");
    EXPECT_EQ(provider.saveSelection("keep me"), std::nullopt);
    ASSERT_TRUE(messages.wait(10000));
    EXPECT_TRUE(messages.first().at(1).toString().contains("Storage is full"));
    EXPECT_TRUE(f.service.prompts(f.userId).isEmpty());
}
