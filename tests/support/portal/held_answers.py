# The answers of a test backend to the portal frontend's requests, sent at once or kept back while
# the test holds them (to have requests of both portals pending at the same time), then sent in
# order when it lets go. Shared by the backends of this folder.

import dbus


class HeldAnswers:
    def __init__(self):
        self.hold = False
        self.held = []  # answers kept back while hold is on

    def answer(self, reply, response, results):
        """Answers a request of the frontend now, or later while the test holds the answers."""
        value = (dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
        if self.hold:
            self.held.append(lambda: reply(*value))
        else:
            reply(*value)

    def set_hold(self, on):
        self.hold = on
        while not self.hold and self.held:
            self.held.pop(0)()
