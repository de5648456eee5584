// Both programs on a pseudo-terminal, as a person at the keyboard sees them.
// The terminal echoes typed keys (Enter as CR LF) and turns each LF the
// program writes into CR LF, so a line written as "Matrice" CR LF reaches
// the screen as "Matrice" CR CR LF.
#include <gtest/gtest.h>

#include <csignal>

#include "run_program.h"
#include "terminal_session.h"

namespace {

const std::string ormelin = ORMELIN_PATH;
const std::string vestaro = VESTARO_PATH;

TEST(Terminal, PromptIsOnTheScreenBeforeTheProgramWaits)
{
    terminal_session session(ormelin);
    EXPECT_EQ(session.wait_for("nombre de lignes de A : "), "nombre de lignes de A : ");
    // Nothing more comes until a line is typed.
    EXPECT_EQ(session.read_for(200), "");
}

TEST(Terminal, TypedLinesAreEchoedByTheTerminalOnly)
{
    terminal_session session(ormelin);
    session.wait_for("nombre de lignes de A : ");
    session.type("2\r");
    EXPECT_EQ(session.wait_for("nombre de colonnes de A : "), "2\r\nnombre de colonnes de A : ");
    session.type("0\r");
    EXPECT_EQ(session.wait_for("nombre de lignes de B : "),
              "0\r\nMatrice\r\r\nNouvelle Ligne\r\r\nNouvelle Ligne\r\r\nnombre de lignes de B : ");
}

TEST(Terminal, LinesTypedAheadAreTakenInOrder)
{
    terminal_session session(ormelin);
    session.type("1\r1\r5\r1\r1\r2\r\r");
    const std::string screen = session.wait_for("Matrice\r\r\n10   \r\r\n");
    EXPECT_NE(screen, "");
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(Terminal, EndOfInputAtACountThenAtThePause)
{
    terminal_session session(vestaro);
    session.wait_for("Taille du tableau = ");
    // The count reads 0; the rest of its line is then asked for again.
    session.type("\x04");
    EXPECT_EQ(session.read_for(300).find("Moyenne"), std::string::npos);
    session.type("\x04");
    EXPECT_NE(session.wait_for("\r\r\n\r\r\n"), "");
    EXPECT_EQ(session.wait_exit(), 207);
}

TEST(Terminal, EndOfInputAtThePauseEndsNormally)
{
    terminal_session session(vestaro);
    session.wait_for("Taille du tableau = ");
    session.type("1\r");
    session.wait_for("valeur numero 0 = ");
    session.type("5\r");
    EXPECT_NE(session.wait_for("Moyenne =  5.0000000000000000E+000\r\r\n"), "");
    session.type("\x04");
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(Terminal, EndOfInputAtAnElementIsInvalidInput)
{
    terminal_session session(ormelin);
    session.wait_for("nombre de lignes de A : ");
    session.type("1\r");
    session.wait_for("nombre de colonnes de A : ");
    session.type("1\r");
    session.wait_for("Nouvelle Ligne\r\r\n");
    session.type("\x04");
    EXPECT_EQ(session.wait_exit(), 217);
}

TEST(Terminal, InterruptEndsAtOnceWithoutAReport)
{
    terminal_session session(vestaro);
    session.wait_for("Taille du tableau = ");
    session.type("2\r");
    session.wait_for("valeur numero 0 = ");
    session.type("\x03");
    EXPECT_EQ(session.wait_exit(), -SIGINT);
    EXPECT_EQ(session.read_for(100).find("Runtime error"), std::string::npos);
}

// A line of 300 bytes arrives in more than one fill: its token is read and
// the whole rest of it is discarded, as from a file.
TEST(Terminal, LineLongerThanTheBufferIsReadWhole)
{
    const std::string long_line = "1" + std::string(299, '0');
    const std::string padded_line = "2.5" + std::string(297, ' ');
    const std::string from_file =
        run_program(vestaro, "2\n" + long_line + "\n" + padded_line + "\n\n").output;

    terminal_session session(vestaro);
    session.wait_for("Taille du tableau = ");
    session.type("2\r");
    session.wait_for("valeur numero 0 = ");
    session.type(long_line + "\r");
    session.wait_for("valeur numero 1 = ");
    session.type(padded_line + "\r");
    const std::string screen = session.wait_for("Moyenne = ");
    const std::string rest = session.wait_for("\r\r\n");
    session.type("\r");
    EXPECT_EQ(session.wait_exit(), 0);
    // The element lines and the average, as the file run wrote them.
    const std::string written = from_file.substr(from_file.find("valeur numero 0 =  "));
    std::string shown;
    for (char c : screen.substr(screen.find("valeur numero 0 =  ")) + rest)
        if (c != '\r') shown += c;
    std::string expected;
    for (char c : written)
        if (c != '\r') expected += c;
    EXPECT_EQ(shown, expected);
}

} // namespace
