// A mosquitto plugin for the tests: it refuses every subscription to a filter under
// "tessaro/forbidden/", so that mosquitto answers it with the SUBACK failure code 0x80
// (mosquitto's own ACL file grants filters it denies and only withholds the messages).

#include <cstring>
#include <mosquitto.h>
#include <mosquitto_broker.h>
#include <mosquitto_plugin.h>

namespace {

mosquitto_plugin_id_t* xPluginId = nullptr;

int iAclCheckF(int /*iEvent*/, void* pEventData, void* /*pUserData*/)
{
    const auto* xCheck = static_cast<const mosquitto_evt_acl_check*>(pEventData);
    static constexpr char sForbidden[] = "tessaro/forbidden/";
    if (xCheck->access == MOSQ_ACL_SUBSCRIBE && xCheck->topic != nullptr &&
        std::strncmp(xCheck->topic, sForbidden, sizeof sForbidden - 1) == 0)
        return MOSQ_ERR_ACL_DENIED;
    return MOSQ_ERR_SUCCESS;
}

} // namespace

extern "C" {

int mosquitto_plugin_version(int iCount, const int* aiVersions)
{
    for (int i = 0; i < iCount; ++i)
        if (aiVersions[i] == 5)
            return 5;
    return -1;
}

int mosquitto_plugin_init(mosquitto_plugin_id_t* xIdentifier, void** /*ppUserData*/, mosquitto_opt* /*pOptions*/,
                          int /*iOptions*/)
{
    xPluginId = xIdentifier;
    return mosquitto_callback_register(xPluginId, MOSQ_EVT_ACL_CHECK, iAclCheckF, nullptr, nullptr);
}

int mosquitto_plugin_cleanup(void* /*pUserData*/, mosquitto_opt* /*pOptions*/, int /*iOptions*/)
{
    return mosquitto_callback_unregister(xPluginId, MOSQ_EVT_ACL_CHECK, iAclCheckF, nullptr);
}
}
