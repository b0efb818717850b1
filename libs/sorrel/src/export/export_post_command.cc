/*
 * Splits a shell-like command line into words, fills in the % tags for one exported file and runs
 * the result as a child process. No shell takes part: quotes are resolved by parse, and argv
 * replaces the tags after the split, so a path with blanks stays one argument. run parses on
 * demand, waits for the child and leaves the reason for a failure in _error.
 */
#include "sorrel/export_post_command.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace SORREL {

ExportPostCommand::ExportPostCommand (std::string const& text)
	: _text (text)
{
}

// Walks the text one character at a time with the open quote as state. Quoted and bare parts that
// touch join into one word: a "b c"d gives the two words a and b cd.
bool
ExportPostCommand::parse ()
{
	_words.clear ();
	_error.clear ();
	std::string word;
	bool in_word = false;
	char quote = 0;
	for (std::string::size_type i = 0; i < _text.size (); ++i) {
		const char c = _text[i];
		if (quote) {
			if (c == quote) {
				// Inside double quotes a backslash escapes just a double quote or another
				// backslash; inside single quotes it is an ordinary character.
				quote = 0;
			} else if (c == '\\' && quote == '"' && i + 1 < _text.size () &&
				   (_text[i + 1] == '"' || _text[i + 1] == '\\')) {
				word += _text[++i];
			} else {
				word += c;
			}
		} else if (c == '\'' || c == '"') {
			quote = c;
			// Set at the quote itself, so that an empty pair of quotes still yields an empty word.
			in_word = true;
		} else if (c == '\\' && i + 1 < _text.size ()) {
			word += _text[++i];
			in_word = true;
		} else if (c == ' ' || c == '\t' || c == '\n') {
			if (in_word) {
				_words.push_back (word);
				word.clear ();
				in_word = false;
			}
		} else {
			word += c;
			in_word = true;
		}
	}
	if (quote) {
		_error = "the post-export command has an unclosed quote";
		_words.clear ();
		return false;
	}
	if (in_word) {
		_words.push_back (word);
	}
	if (_words.empty ()) {
		_error = "the post-export command names no program";
		return false;
	}
	return true;
}

std::vector<std::string>
ExportPostCommand::argv (std::string const& path, std::string const& timespan_name) const
{
	// For /out/take.1.wav the folder is /out and the base is take.1, since just the last extension
	// goes. A bare file name gets the folder "."; a leading dot is not taken for an extension, so
	// .wav stays whole.
	const std::string::size_type slash = path.rfind ('/');
	const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr (0, slash);
	std::string base = slash == std::string::npos ? path : path.substr (slash + 1);
	const std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base.erase (dot);
	}

	std::vector<std::string> r;
	for (auto const& w : _words) {
		std::string out;
		for (std::string::size_type i = 0; i < w.size (); ++i) {
			// A lone % at the end of a word has no tag after it and is copied as it is.
			if (w[i] != '%' || i + 1 == w.size ()) {
				out += w[i];
				continue;
			}
			switch (w[++i]) {
			case 'f':
				out += path;
				break;
			case 'd':
				out += dir;
				break;
			case 'b':
				out += base;
				break;
			case 'N':
				out += timespan_name;
				break;
			case '%':
				out += '%';
				break;
			default:
				/* not ours (tags this engine does not keep): left as written */
				out += '%';
				out += w[i];
				break;
			}
		}
		r.push_back (out);
	}
	return r;
}

bool
ExportPostCommand::run (std::string const& path, std::string const& timespan_name, std::function<bool ()> const& stop)
{
	if (_words.empty () && !parse ()) {
		return false;
	}
	const std::vector<std::string> args = argv (path, timespan_name);
	std::vector<char*> av;
	// The pointers borrow from args, which must stay unchanged until the spawn is done. The list
	// ends in a null pointer, as exec expects.
	for (auto const& a : args) {
		av.push_back (const_cast<char*> (a.c_str ()));
	}
	av.push_back (nullptr);

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	// The child reads an empty standard input, so it cannot wait for typing.
	posix_spawn_file_actions_addopen (&fa, 0, "/dev/null", O_RDONLY, 0);
	pid_t pid = 0;
	const int err = posix_spawnp (&pid, av[0], &fa, nullptr, av.data (), environ);
	posix_spawn_file_actions_destroy (&fa);
	if (err != 0) {
		_error = "cannot run the post-export command '" + args[0] + "': " + strerror (err);
		return false;
	}
	int status = 0;
	bool stopped = false;
	for (;;) {
		// With a stop function the wait polls every 20 ms. Once the child is killed the wait
		// blocks, so that the dead process is collected and stop is not asked again.
		const pid_t w = waitpid (pid, &status, stop && !stopped ? WNOHANG : 0);
		if (w == pid) {
			break;
		}
		if (w < 0 && errno != EINTR) {
			_error = std::string ("lost the post-export command: ") + strerror (errno);
			return false;
		}
		if (w == 0) {
			if (stop ()) {
				kill (pid, SIGKILL);
				stopped = true;
			} else {
				usleep (20000);
			}
		}
	}
	if (stopped) {
		_error = "the post-export command '" + args[0] + "' was ended: the export was aborted";
		return false;
	}
	if (WIFEXITED (status) && WEXITSTATUS (status) == 0) {
		return true;
	}
	_error = "the post-export command '" + args[0] + "' failed on '" + path + "' (" +
		 (WIFEXITED (status) ? "exit status " + std::to_string (WEXITSTATUS (status))
				     : "signal " + std::to_string (WTERMSIG (status))) +
		 ")";
	return false;
}

} // namespace SORREL
