// Skeleton: every call answers "not initialised" until the library lands.
#include "transport/p2p_api.h"

uint32_t P2pGetApiVersion() { return 0x01000000; }
int P2pInitialize(const char*) { return P2P_ERROR_NOT_INITIALIZED; }
int P2pNetworkDetect(P2pNetworkInfo*, uint16_t) { return P2P_ERROR_NOT_INITIALIZED; }
int P2pConnect(const char*, uint8_t, uint16_t) { return P2P_ERROR_NOT_INITIALIZED; }
int P2pConnectByServer(const char*, uint8_t, uint16_t, const char*) { return P2P_ERROR_NOT_INITIALIZED; }
int P2pCheck(int, P2pSessionInfo*) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pRead(int, uint8_t, char*, int*, uint32_t) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pWrite(int, uint8_t, const char*, int) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pCheckBuffer(int, uint8_t, uint32_t*, uint32_t*) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pClose(int) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pConnectBreak() { return 0; }
int P2pDeInitialize() { return 0; }
int P2pDeviceOpen(const P2pDeviceConfig*) { return P2P_ERROR_NOT_INITIALIZED; }
int P2pDeviceAccept(int, uint32_t, uint8_t*) { return P2P_ERROR_INVALID_PARAMETER; }
int P2pDeviceBreak(int) { return P2P_ERROR_INVALID_PARAMETER; }
int P2pDeviceClose(int) { return P2P_ERROR_INVALID_PARAMETER; }
int P2pDeviceWaitWakeup(int, uint32_t) { return P2P_ERROR_INVALID_PARAMETER; }
int P2pDeviceSetAwake(int, int) { return P2P_ERROR_INVALID_PARAMETER; }
int P2pSessionSetSilent(int, int) { return P2P_ERROR_INVALID_SESSION_HANDLE; }
int P2pDeviceBlockDirect(int, int) { return P2P_ERROR_INVALID_PARAMETER; }
