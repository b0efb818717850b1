/* The notice before a video export: its texts with the program's name and
 * the manual's chapter, Yes and No as their responses, and the
 * do-not-show-again box, unticked at first, telling the caller its state. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "sorrel/rc_configuration.h"

#include "tests/dialog_answers.h"
#include "video/export_video_infobox.h"
#include "video/tests/dialogs/video_session_fixture.h"

namespace {

class ExportInfoboxTest : public VideoSessionTest
{
};

} // namespace

TEST_F (ExportInfoboxTest, NoticeAnswersAndTheDoNotShowAgainBox)
{
	ASSERT_TRUE (ui);
	/* the manual's address is the configuration's, not a fixed one */
	std::string const configured = SORREL::Config->get_reference_manual_url ();
	SORREL::Config->set_reference_manual_url ("https://docs.example.org/mz");
	ExportVideoInfobox box (nullptr);
	SORREL::Config->set_reference_manual_url (configured);
	EXPECT_EQ ("Video Export Info", box.get_title ());
	EXPECT_TRUE (box.get_modal ());

	std::string labels;
	std::vector<std::string> rows;
	collect_text (GTK_WIDGET (box.gobj ()), labels, rows);
	EXPECT_NE (std::string::npos, labels.find ("Video Export Info|")) << labels;
	EXPECT_NE (std::string::npos,
		   labels.find ("MartenZeta does not include commercial licenses for encoding audio/video. "))
		<< labels;
	EXPECT_NE (
		std::string::npos,
		labels.find ("Please see the manual at https://docs.example.org/mz/video-timeline/operations/#export."))
		<< labels;

	EXPECT_TRUE (gtk_dialog_get_widget_for_response (GTK_DIALOG (box.gobj ()), GTK_RESPONSE_YES));
	EXPECT_TRUE (gtk_dialog_get_widget_for_response (GTK_DIALOG (box.gobj ()), GTK_RESPONSE_NO));

	/* the answer ends a modal run; the box's state stays readable after it */
	int answer = 0;
	Glib::signal_idle ().connect_once ([&box] () {
		box.dont_show_box ().set_active (true);
		gtk_button_clicked (
			GTK_BUTTON (gtk_dialog_get_widget_for_response (GTK_DIALOG (box.gobj ()), GTK_RESPONSE_NO)));
	});
	EXPECT_FALSE (box.dont_show_again ()) << "starts unticked";
	answer = box.run ();
	EXPECT_EQ (Gtk::RESPONSE_NO, answer);
	EXPECT_TRUE (box.dont_show_again ());
}
