/* ExportPostCommand: the command a format runs on each file it wrote.
 *
 * The command text is split into words first (blanks separate them;
 * single and double quotes and backslashes work as in a shell, nothing
 * else does) and only then are the placeholders of each word replaced:
 * %f the file's full path, %d its folder, %b its base name (without the
 * extension), %N the timespan's name, %% a percent sign. A file name thus
 * stays inside its word whatever it holds, and no shell ever sees it: the
 * words are the program's argv.
 *
 * run() blocks until the program ends; call it from the export's writer
 * thread, never from the audio thread. */
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace SORREL {

class ExportPostCommand
{
public:
	explicit ExportPostCommand (std::string const& text);

	/* the words of the command; false (error() says why) when it has an
	 * unclosed quote or no program */
	bool parse ();

	/* the argv for one file */
	std::vector<std::string> argv (std::string const& path, std::string const& timespan_name) const;

	/* Runs the program (looked up on PATH when its name has no slash)
	 * with no input; false with error() set when it cannot start or does
	 * not exit with status 0. While it runs, stop is asked now and then:
	 * when it says so the program is ended (an export that is aborted
	 * does not wait for a command that never ends). */
	bool run (std::string const& path, std::string const& timespan_name,
		  std::function<bool ()> const& stop = std::function<bool ()> ());

	std::string const& error () const { return _error; }

private:
	std::string _text;
	std::vector<std::string> _words;
	std::string _error;
};

} // namespace SORREL
