#pragma once
// Book-keeping of the in-process server: live objects, server locks and
// whether the host's connection keeps windows open.

namespace ovixServer {

void objectCreated();
void objectDestroyed();
long liveObjects();
void lockServer(bool lock);
void setConnected(bool connected);

} // namespace ovixServer
