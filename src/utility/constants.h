#pragma once

// The client version as the server, the logs and the stored files know it.
#define APP_VERSION "1.8.1.9"
