/*
 * Checks that the server serves files from a document root alongside its handlers, never writes to
 * them, and never lets a request path leave the root or list a folder. The Files fixture builds
 * the scratch folder and starts the server in SetUp, so every test finds it running. The root sits
 * one level below a secret file, so any reply holding the secret's text means a path escaped the
 * root.
 */
#include <gtest/gtest.h>

#include "ServerFixture.h"

namespace {

// A document root inside a folder that also holds a file nobody may read.
class Files : public ServerFixture {
  protected:
    void SetUp() override {
        dir.write("root/index.html", "<p>index</p>");
        dir.write("root/sub/page.txt", "page");
        dir.write("secret.txt", "do not serve");
        server.SetDocumentRoot(dir.path() + "/root");
        // The /api handler shows that registering a document root leaves handlers reachable.
        server.AddHandler(std::make_shared<NamedHandler>("/api", "api"));
        Start();
    }

    ScratchDir dir;
};

TEST_F(Files, ServesFilesBesideHandlers) {
    HttpReply reply = Exchange(port, Get("/sub/page.txt"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "page");
    EXPECT_EQ(Exchange(port, Get("/api")).body, "api");
    EXPECT_EQ(Exchange(port, Get("/missing.txt")).status, 404);
}

// A path that is neither a handler's nor a file is not found, whatever the
// method; files themselves are only read.
TEST_F(Files, OtherMethodsFindNothingAndChangeNothing) {
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        {Post("/missing.txt", "x"), 404},
        {Post("/api/other", "{}"), 404},
        {"DELETE /missing.txt HTTP/1.1\r\nHost: localhost\r\n\r\n", 404},
        {Post("/sub/page.txt", "x"), 405},
        {"PUT /sub/page.txt HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1\r\n\r\nx", 405},
        {Post("/../secret.txt", "x"), 404},
    };
    // The status depends on whether a file exists at the path: 404 where nothing is there, 405 for
    // an existing file, so no write reaches the disk; the GET after the loop confirms page.txt
    // still reads "page".
    for (const Case& c : cases) {
        const HttpReply reply = Exchange(port, c.request);
        EXPECT_EQ(reply.status, c.status) << c.request;
        // A refused method is told which ones a file takes.
        EXPECT_EQ(reply.head.find("\r\nAllow: GET, HEAD\r\n") != std::string::npos, c.status == 405)
            << reply.head;
        EXPECT_EQ(reply.raw.find("do not serve"), std::string::npos) << c.request;
    }
    EXPECT_EQ(Exchange(port, Get("/sub/page.txt")).body, "page");
}

TEST_F(Files, NoListingAndNoWayOut) {
    const char* uris[] = {
        "/sub/",
        "/sub",
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/sub/%2e%2e/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/sub%2f..%2f..%2fsecret.txt",
        "/%2e%2e%2fsecret.txt",
        "/sub/..%5c..%5csecret.txt",
    };
    // Each form hides a dot-dot step or a slash behind a different encoding, or names a folder. A
    // status of 0 would mean no reply was parsed, so a real refusal is required, and a listing of
    // sub would show the name page.txt.
    for (const char* uri : uris) {
        const HttpReply reply = Exchange(port, Get(uri));
        EXPECT_NE(reply.status, 200) << uri;
        EXPECT_NE(reply.status, 0) << uri;
        EXPECT_EQ(reply.raw.find("do not serve"), std::string::npos) << uri;
        EXPECT_EQ(reply.raw.find("page.txt"), std::string::npos) << uri;
    }
}

}  // namespace
