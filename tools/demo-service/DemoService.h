#pragma once

#include "Businesses.h"
#include "FaultSwitches.h"
#include "SetupProgress.h"
#include "SignInCodes.h"

#include <filesystem>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvio::demo {

// The HTTPS face of the stand-in on loopback: the sign-up interface, the support pages and the
// fault switches on the service domain; the web app and its feeds on each business host. The
// rules live in the classes it holds; this class only reads requests and writes answers.
class DemoService {
public:
    struct Options {
        std::string domain;
        std::filesystem::path state; // businesses.json and codes/<email>
        int setupPolls = 3;
    };

    DemoService(Options options, GTlsCertificate* certificate);
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // 127.0.0.1 (and ::1 when it can have the same port); 0 takes any free port.
    bool listen(guint16 port, std::string& error);
    guint16 port() const { return port_; }

private:
    struct Reply {
        guint status = 404;
        std::string type = "text/plain";
        std::string body = "Not found\n";
        std::vector<std::pair<std::string, std::string>> headers;
    };
    struct Delayed;

    static Reply screenshot(std::string_view name);
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                       gpointer self);
    static gboolean sendDelayed(gpointer data);
    Reply route(SoupServerMessage* message, std::string_view path, GHashTable* query);
    Reply onServiceDomain(SoupServerMessage* message, std::string_view path);
    Reply onBusinessHost(SoupServerMessage* message, std::string_view subdomain, std::string_view path,
                         GHashTable* query);
    Reply signUp(std::string_view action, const nlohmann::json& body);
    Reply verify(const std::string& email, const std::string& code, bool canSetup);
    Reply create(const nlohmann::json& body);
    Reply switchFaults(SoupServerMessage* message);
    void deliver(SoupServerMessage* message, Reply reply, std::string_view path);
    static void send(SoupServerMessage* message, const Reply& reply);

    std::string origin(std::string_view host) const;
    std::string linkFor(const Business& business) const;
    void writeCode(const std::string& email, const std::string& code) const;

    Options options_;
    SoupServer* server_;
    guint16 port_ = 0;
    Businesses businesses_;
    SignInCodes codes_;
    SetupProgress setups_;
    FaultSwitches faults_;
};

} // namespace halvio::demo
