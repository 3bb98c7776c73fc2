"""A private sign-in link, the offline card while the service is down and its clearing, and a key
the service stops accepting signing the program out with the reason."""

import unittest

from end_to_end_case import EndToEndCase, pyatspi, wait_until


class ConnectionAndExpiry(EndToEndCase):
    def test_1_signs_in_with_a_private_link(self):
        link = self.emailed_sign_in_link("owner@acme.example")
        self.assertEqual(self.program.open_address(self.hand_off_address(link)), 0)
        self.wait_for_business("Acme Plumbing")
        # A signed-out program asks nothing before taking the link.
        self.assertEqual(self.ui.all(pyatspi.ROLE_PUSH_BUTTON, "Switch"), [])

    def test_2_shows_the_offline_card_while_the_service_is_down(self):
        self.service.stop()
        self.menu("Reload")
        self.ui.label_containing("Can't reach Halvio")
        self.ui.label_containing("Check your internet connection, then try again.")
        self.screenshots.take("offline")
        # Trying again while it is still down comes back to the card.
        self.ui.button("Try again")
        self.ui.label_containing("Can't reach Halvio")

    def test_3_trying_again_once_it_is_back_clears_the_card(self):
        self.service.start()
        self.ui.button("Try again")
        self.wait_for_business("Acme Plumbing")
        wait_until(lambda: not self.ui.all(pyatspi.ROLE_PUSH_BUTTON, "Try again"), 20, "the card to go")
        self.screenshots.take("back-online")

    def test_4_a_key_the_service_stopped_accepting_signs_out_with_the_reason(self):
        self.service.faults(expire="acme")
        self.menu("Reload")
        self.ui.label_containing("That sign-in no longer works. Sign in again with your email.")
        self.ui.find(pyatspi.ROLE_TEXT, "Your email")
        self.screenshots.take("expired")
        # The owner's next sign-in gets a key that works.
        self.sign_in_with_code("owner@acme.example")
        self.wait_for_business("Acme Plumbing")


if __name__ == "__main__":
    unittest.main(verbosity=2)
