/*
 * Checks devhttpd's fixed GET routes against exact replies: the version and camera property
 * documents, the method refusal on /version, and the camera image routes that have no image
 * source. Any other URI is served from the document root, and an unknown SDK method name is a 404.
 * Each test starts a fresh service whose document root holds hello.txt, and stops it with SIGTERM,
 * expecting exit status 0.
 */
#include <gtest/gtest.h>

#include "Devhttpd.h"

namespace {

class InformationRoutes : public ::testing::Test {
  protected:
    void SetUp() override {
        service.dir().write("web/hello.txt", "hello from the document root");
        ASSERT_TRUE(service.start());
    }
    void TearDown() override { EXPECT_EQ(service.stop(SIGTERM), 0); }

    HttpReply Get(const std::string& uri) {
        return Exchange(service.port(), "GET " + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    kqtest::Devhttpd service;
};

// The whole raw reply is compared, header order and no-cache headers included. vars picks keys by
// name, and an unknown name gives an empty config. In the expected documents the keys are in
// alphabetical order.
TEST_F(InformationRoutes, PropertyDocuments) {
    struct Case {
        std::string uri, body;
    } cases[] = {
        {"/version",
         "{\"status\":\"OK\",\"config\":{\"platform\":\"Linux\",\"product\":\"lumorax\","
         "\"version\":\"1.1.0\"}}"},
        {"/version?vars=version,product",
         "{\"status\":\"OK\",\"config\":{\"product\":\"lumorax\",\"version\":\"1.1.0\"}}"},
        {"/version?vars=nothing", "{\"status\":\"OK\",\"config\":{}}"},
        {"/camera/info",
         "{\"status\":\"OK\",\"config\":{\"device\":\"Video for Linux Camera\",\"height\":\"480\","
         "\"title\":\"Video for Linux Camera\",\"width\":\"640\"}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.uri).raw,
                  "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(c.body.size()) +
                      "\r\nCache-Control: no-store, must-revalidate\r\nPragma: "
                      "no-cache\r\nExpires: 0\r\n\r\n" +
                      c.body)
            << c.uri;
    }
}

TEST_F(InformationRoutes, PostToVersionIsNotAllowed) {
    TestConnection connection(service.port());
    ASSERT_TRUE(
        connection.Send("POST /version HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                        "2\r\n\r\n{}"));
    std::string reply;
    // The 405 reply carries Connection: close, so reading until the close captures the whole reply
    // with nothing left over.
    ASSERT_TRUE(connection.ReadUntilClose(reply));
    EXPECT_EQ(reply,
              "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Type: "
              "text/plain\r\nConnection: close\r\n\r\nMethod Not Allowed");
}

TEST_F(InformationRoutes, CameraRoutesHaveNoImage) {
    for (const char* uri : {"/camera/jpeg", "/camera/mjpeg"}) {
        const HttpReply reply = Get(uri);
        // Under test there is no video source, so both image routes answer 500 with this text in
        // the body.
        EXPECT_EQ(reply.status, 500) << uri;
        EXPECT_NE(reply.body.find("No image from video source"), std::string::npos) << uri;
    }
}

TEST_F(InformationRoutes, OtherUrisComeFromTheDocumentRoot) {
    HttpReply reply = Get("/hello.txt");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "hello from the document root");
    EXPECT_EQ(Get("/missing.txt").status, 404);
    // The bare root must not return 200, since the document root holds no index page.
    EXPECT_NE(Get("/").status, 200);
    // A method name the SDK does not have is no route, and no file either.
    const std::string body = "{\"funccode\":\"heart_beat\"}";
    // The method name in the path decides the route even when the body names a known funccode. An
    // unknown name is neither routed nor looked up as a file.
    EXPECT_EQ(Exchange(service.port(),
                       "POST /api/call_method/no_such_method HTTP/1.1\r\nHost: "
                       "127.0.0.1\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body)
                  .status,
              404);
}

}  // namespace
