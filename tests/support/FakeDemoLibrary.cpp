/*
 * Fills a fake service with one demo account through the service's own calls. Ids drive the order:
 * the user comes first, parent collections come before their children, and prompts come before the
 * share and the stitch that refer to them. Prompts go through a local helper that creates each one
 * and then files it in its collections. The samples vary on purpose in which fields they set and
 * in the JSON shape of their output, so changing one can remove the only example of a case.
 */
#include "tests/support/FakeDemoLibrary.h"

#include "tests/support/FakeService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cadrel::test {

namespace {

// Keeps the order of the names and reads them as UTF-8. It returns a JSON array, so a call can sit
// directly inside a braced field list.
QJsonArray tags(std::initializer_list<const char*> names) {
    QJsonArray result;
    for (const char* name : names)
        result.append(QString::fromUtf8(name));
    return result;
}

} // namespace

// Passes no owner to addTemplate, unlike the weekly report at the end of seed, and gives each
// entry its own systemKey. seed calls this itself, so a separate call is for a service without the
// demo account.
void FakeDemoLibrary::seedTemplates(FakeService& service) {
    // Names in double braces are placeholders and are stored as written. This prompt has three:
    // document_type, count and text.
    service.addTemplate(
        {{"title", "Summarise a document"},
         {"description", "Condense any text into key points."},
         {"prompt", "Summarise the following {{document_type}} in {{count}} bullet points:\n\n{{text}}"},
         {"outputType", "markdown"},
         {"tags", tags({"summary", "writing"})},
         {"systemKey", "summarise"}});
    service.addTemplate(
        {{"title", "Code review"},
         {"description", "A careful reviewer for one change."},
         {"prompt", "Review this {{language}} change for bugs, readability and tests:\n\n{{diff}}"},
         {"outputType", "markdown"},
         {"tags", tags({"code", "review"})},
         {"systemKey", "code-review"}});
    // The output type describes the answer the prompt asks for. Templates here carry no sample
    // output, unlike many of the prompts below.
    service.addTemplate(
        {{"title", "JSON extractor"},
         {"description", "Pull structured fields out of free text."},
         {"prompt", "Extract {{fields}} from the text below and answer with JSON only.\n\n{{text}}"},
         {"outputType", "json"},
         {"tags", tags({"json", "extraction"})},
         {"systemKey", "json-extractor"}});
    service.addTemplate(
        {{"title", "Product photo"},
         {"description", "A studio shot for an online shop."},
         {"prompt", "Studio photo of {{product}} on a {{background}} background, soft light, 50mm"},
         {"outputType", "image"},
         {"tags", tags({"image", "product"})},
         {"systemKey", "product-photo"}});
}

// Returns the same e-mail and password constants it registers, so a caller can sign in with the
// result without repeating them.
FakeDemoLibrary::Account FakeDemoLibrary::seed(FakeService& service) {
    // The last argument makes the account verified. The returned id owns everything created below
    // except the system templates.
    const qint64 user = service.addUser("demo", email, password, true);
    seedTemplates(service);

    // The id is kept because the two child collections name it as their parentId. Collections
    // without a parentId form the top level, where sortOrder runs from 0 for Writing to 3 for
    // Research.
    const qint64 writing =
        service.addCollection(user, {{"name", "Writing"}, {"icon", "✍️"}, {"sortOrder", 0}});
    // sortOrder starts again at 0 inside each parent: Blog is 0 and E-mail is 1 under Writing,
    // whatever the top-level numbers are.
    const qint64 blog = service.addCollection(
        user, {{"name", "Blog"}, {"icon", "📝"}, {"parentId", writing}, {"sortOrder", 0}});
    const qint64 mail = service.addCollection(
        user, {{"name", "E-mail"}, {"icon", "✉️"}, {"parentId", writing}, {"sortOrder", 1}});
    // Must exist before Code Review and Debugging, which take its id as their parentId.
    const qint64 engineering =
        service.addCollection(user, {{"name", "Engineering"}, {"icon", "🛠️"}, {"sortOrder", 1}});
    const qint64 review = service.addCollection(
        user, {{"name", "Code Review"}, {"icon", "🔍"}, {"parentId", engineering}, {"sortOrder", 0}});
    // The one collection without an icon, so the library also covers that case.
    const qint64 debugging =
        service.addCollection(user, {{"name", "Debugging"}, {"parentId", engineering}, {"sortOrder", 1}});
    const qint64 images = service.addCollection(user, {{"name", "Images"}, {"icon", "🎨"}, {"sortOrder", 2}});
    const qint64 research =
        service.addCollection(user, {{"name", "Research"}, {"icon", "🔬"}, {"sortOrder", 3}});

    // Creates the prompt first, because filing it needs its id. Without a list the loop does
    // nothing and the prompt belongs to no collection. addPromptToCollection takes the collection
    // before the prompt; both ids are qint64 here, so the compiler would not notice them swapped.
    // The returned id matters only to callers that link the prompt later.
    auto add = [&](QJsonObject fields, std::initializer_list<qint64> collections = {}) {
        const qint64 id = service.addPrompt(user, fields);
        for (qint64 collection : collections)
            service.addPromptToCollection(collection, id);
        return id;
    };

    // The id is kept for the stitch below. This prompt is both favorite and pinned, and its sample
    // output still contains {{topic}}, so placeholder text turns up in outputs as well as in
    // prompts.
    const qint64 outline =
        add({{"title", "Blog post outline"},
             {"description", "Turns a topic into a structured outline."},
             {"prompt", "Write an outline for a blog post about {{topic}} aimed at {{audience}}. "
                        "Use H2 headings and two bullet points per section."},
             {"outputType", "markdown"},
             {"output", "## Why {{topic}} matters\n- The problem\n- Who it affects\n\n## Getting started\n- "
                        "First step\n- Common mistakes"},
             {"tags", tags({"blog", "outline", "writing"})},
             {"model", "anthropic/claude-3.5-sonnet"},
             {"favorite", true},
             {"pinned", true}},
            {blog});
    // Second step of the stitch. The escaped quotes belong to the prompt text, so the placeholder
    // stands between quotation marks.
    const qint64 intro =
        add({{"title", "Catchy introduction"},
             {"prompt", "Write three alternative opening paragraphs for an article titled \"{{title}}\". "
                        "Keep each under 60 words."},
             {"outputType", "text"},
             {"output", "1. Every team has that one spreadsheet…\n2. Nobody plans to build a monster.\n3. It "
                        "started with a single cell."},
             {"tags", tags({"blog", "writing"})}},
            {blog});
    // Third step of the stitch. It sets neither outputType nor output, which leaves both to
    // whatever the service does with absent fields.
    const qint64 conclusion =
        add({{"title", "Strong conclusion"},
             {"prompt", "Write a conclusion for this article that ends with a call to action "
                        "about {{action}}:\n\n{{article}}"},
             {"tags", tags({"blog", "writing"})}},
            {blog});
    // Favorite but not pinned; the pull request review below is the reverse, so the two flags can
    // be told apart.
    add({{"title", "Polite follow-up"},
         {"description", "A friendly nudge after no reply."},
         {"prompt", "Write a short, polite follow-up e-mail to {{name}} about {{subject}}. "
                    "We last spoke on {{date}}."},
         {"tags", tags({"email", "work"})},
         {"favorite", true}},
        {mail});
    // A draft that is filed in a collection. The stand-up summary further down is a draft outside
    // any collection.
    add({{"title", "Decline a meeting"},
         {"prompt",
          "Politely decline the meeting about {{topic}} and suggest an asynchronous update instead."},
         {"tags", tags({"email"})},
         {"isDraft", true}},
        {mail});
    add({{"title", "Review a pull request"},
         {"description", "Focus on correctness first, style last."},
         {"prompt", "You are a senior {{language}} engineer. Review the following diff. "
                    "List bugs first, then risky changes, then style nits.\n\n{{diff}}"},
         {"outputType", "markdown"},
         {"output", "### Bugs\n- `parse()` ignores the error path\n\n### Risky\n- The cache is never "
                    "invalidated\n\n### Nits\n- Rename `tmp`"},
         {"tags", tags({"code", "review"})},
         {"model", "openai/gpt-4o"},
         {"pinned", true}},
        {review});
    // For the code type the output is an object holding the language and the source, not a plain
    // string. Line breaks inside the source are escaped, so it stays a single JSON string.
    add({{"title", "Explain a function"},
         {"prompt",
          "Explain what this {{language}} function does, line by line, for a new team member:\n\n{{code}}"},
         {"outputType", "code"},
         {"output",
          QJsonObject{
              {"language", "cpp"},
              {"code", "int clamp(int v, int lo, int hi) {\n    return v < lo ? lo : v > hi ? hi : v;\n}"}}},
         {"tags", tags({"code", "learning"})}},
        {review});
    // Same output shape as the C++ sample but with another language, so code that displays it has
    // to read the language field instead of assuming one.
    add({{"title", "Write unit tests"},
         {"prompt", "Write table-driven unit tests with {{framework}} for this function, covering edge "
                    "cases:\n\n{{code}}"},
         {"outputType", "code"},
         {"output",
          QJsonObject{
              {"language", "python"},
              {"code",
               "import pytest\n\n@pytest.mark.parametrize(\"v,expected\", [(-1, 0), (5, 5), (11, 10)])\n"
               "def test_clamp(v, expected):\n    assert clamp(v, 0, 10) == expected\n"}}},
         {"tags", tags({"code", "testing"})},
         {"favorite", true}},
        {review});
    add({{"title", "Stack trace detective"},
         {"description", "Find the root cause from a crash log."},
         {"prompt", "Here is a stack trace from our {{platform}} app. Identify the most likely root cause "
                    "and the file to look at first.\n\n{{trace}}"},
         {"tags", tags({"debugging", "code"})}},
        {debugging});
    // Here the JSON output is an object with a nested array of steps. The meeting notes prompt
    // below uses an array at the top level, so both roots occur.
    add({{"title", "Structured bug report"},
         {"prompt", "Turn these notes into a bug report with steps to reproduce, expected and actual "
                    "results:\n\n{{notes}}"},
         {"outputType", "json"},
         {"output", QJsonObject{{"title", "Crash when saving an empty prompt"},
                                {"steps", QJsonArray{"Open the editor", "Clear the title", "Press Save"}},
                                {"expected", "A validation message"},
                                {"actual", "The window closes"},
                                {"severity", "high"}}},
         {"tags", tags({"debugging", "json"})}},
        {debugging});
    // Image output is an array whose entries are objects with a url and a caption.
    add({{"title", "Neon city at night"},
         {"prompt",
          "A rain-soaked {{city}} street at night, neon signs reflected in puddles, cinematic, 35mm, "
          "shallow depth of field"},
         {"outputType", "image"},
         {"output",
          QJsonArray{
              QJsonObject{{"url", "https://picsum.photos/seed/neon1/1024/768"}, {"caption", "Tokyo"}},
              QJsonObject{{"url", "https://picsum.photos/seed/neon2/1024/768"}, {"caption", "Seoul"}}}},
         {"tags", tags({"image", "city", "cinematic"})},
         {"model", "black-forest-labs/flux-1.1-pro"},
         {"favorite", true}},
        {images});
    // The same output type with a bare URL string as the entry, so a reader of image output must
    // accept strings as well as objects.
    add({{"title", "Watercolour portrait"},
         {"prompt", "A loose watercolour portrait of {{subject}}, muted palette, visible paper texture"},
         {"outputType", "image"},
         {"output", QJsonArray{"https://picsum.photos/seed/watercolour/800/800"}},
         {"tags", tags({"image", "art"})}},
        {images});
    // The second entry has no caption, which shows that captions are optional. nsfw is set to
    // false explicitly here, while most prompts leave it out.
    add({{"title", "Drone fly-through"},
         {"prompt", "Slow drone fly-through of {{place}} at golden hour, 6 seconds"},
         {"outputType", "grokimagine"},
         {"output",
          QJsonArray{QJsonObject{{"url", "https://grok.example/imagine/post/1001"}, {"caption", "Fjord"}},
                     QJsonObject{{"url", "https://grok.example/imagine/post/1002"}}}},
         {"tags", tags({"video", "grok"})},
         {"nsfw", false}},
        {images});
    // The one prompt with nsfw set to true. It has an image type but no output, so nothing may
    // rely on an image being present.
    add({{"title", "Horror scene (sensitive)"},
         {"prompt", "A disturbing horror scene in an abandoned {{location}}, graphic detail"},
         {"outputType", "image"},
         {"tags", tags({"image", "horror"})},
         {"nsfw", true}},
        {images});
    // Its three links take three forms: an object with title and description, an object with a
    // title only, and a bare string without a scheme.
    add({{"title", "Literature review sources"},
         {"description", "Collects starting points for a topic."},
         {"prompt", "List the five most cited papers on {{topic}} since {{year}}, with one sentence each."},
         {"outputType", "links"},
         {"output", QJsonArray{QJsonObject{{"url", "https://arxiv.org/abs/1706.03762"},
                                           {"title", "Attention Is All You Need"},
                                           {"description", "The transformer architecture."}},
                               QJsonObject{{"url", "https://arxiv.org/abs/2005.14165"},
                                           {"title", "Language Models are Few-Shot Learners"}},
                               "en.wikipedia.org/wiki/Large_language_model"}},
         {"tags", tags({"research", "papers"})},
         {"sourceUrl", "https://scholar.google.com"}},
        {research});
    // Mixed output is an array of parts, each with a type and a content. The code part adds a
    // language, and the content of the links part is itself an array, so content is not always a
    // string.
    add({{"title", "Compare two approaches"},
         {"prompt", "Compare {{option_a}} and {{option_b}} for {{use_case}}. Answer with a table, then a "
                    "recommendation."},
         {"outputType", "mixed"},
         {"output",
          QJsonArray{
              QJsonObject{{"type", "markdown"},
                          {"content", "| | SQLite | Postgres |\n|---|---|---|\n| Setup | none | server |"}},
              QJsonObject{
                  {"type", "code"}, {"language", "sql"}, {"content", "SELECT count(*) FROM prompts;"}},
              QJsonObject{
                  {"type", "links"},
                  {"content", QJsonArray{QJsonObject{{"url", "https://sqlite.org"}, {"title", "SQLite"}}}}},
              QJsonObject{{"type", "text"}, {"content", "Recommendation: start with SQLite."}}}},
         {"tags", tags({"research", "comparison"})}},
        {research});
    // No collection list is passed, so this prompt is unfiled. It also starts with a copy count of
    // 12 instead of leaving that field out.
    add({{"title", "Explain like I'm five"},
         {"prompt", "Explain {{concept}} to a five-year-old, using one everyday analogy."},
         {"tags", tags({"learning"})},
         {"copyCount", 12}});
    // Archived and unfiled, so it exercises both states at once.
    add({{"title", "Meeting notes to actions"},
         {"prompt", "Extract action items with owners and due dates from these meeting notes:\n\n{{notes}}"},
         {"outputType", "json"},
         {"output", QJsonArray{QJsonObject{{"owner", "Sam"}, {"task", "Send the draft"}, {"due", "Friday"}}}},
         {"tags", tags({"work", "productivity"})},
         {"archived", true}});
    add({{"title", "Daily stand-up summary"},
         {"prompt", "Summarise yesterday's commits into a three-line stand-up update:\n\n{{log}}"},
         {"tags", tags({"work"})},
         {"isDraft", true}});
    // Filed directly in Writing, which also has child collections; the other filed prompts sit in
    // collections without children. The id is kept for the share call.
    const qint64 shared = add(
        {{"title", "Tone rewriter"},
         {"description", "Same message, different voice."},
         {"prompt", "Rewrite the text below in a {{tone}} tone without changing its meaning:\n\n{{text}}"},
         {"tags", tags({"writing", "tone"})},
         {"favorite", true}},
        {writing});
    // The kind and the id belong together: the id has to be that of a prompt.
    service.share(user, "prompt", shared);

    // The list follows the order of an article: outline, introduction, conclusion. All three
    // prompts must exist by now, since the stitch refers to them by id.
    service.addStitch(user, "Blog post pipeline", {outline, intro, conclusion});
    // Passing the user gives this template an owner, and it has no systemKey, which sets it apart
    // from the system templates.
    service.addTemplate({{"title", "My weekly report"},
                         {"prompt", "Write my weekly report from these notes:\n\n{{notes}}"},
                         {"tags", tags({"work"})}},
                        user);
    return {user, FakeDemoLibrary::email, FakeDemoLibrary::password};
}

} // namespace cadrel::test
