#include "JmcppClient.h"

namespace Jmcpp {

Client::Client(const Configuration& configuration, int sdkVersion)
    : m_configuration(configuration), m_nSdkVersion(sdkVersion)
{
    if (m_configuration.logger)
        m_configuration.logger->info("client created");
}

Client::~Client() = default;

bool Client::isLogined() const
{
    return m_bLogined.load();
}

void Client::logout()
{
    m_bLogined = false;
}

} // namespace Jmcpp
