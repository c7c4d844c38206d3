"""One palette for the whole game: bright flat colours that read on dark navy."""

NAVY = "#141a33"          # the play-screen background the game clears to
NAVY_DEEP = "#0d1226"
NAVY_PANEL = "#232c5a"
NAVY_RIM = "#3c4a92"
INK = "#0b0f24"           # outlines and shadows
WHITE = "#ffffff"
CREAM = "#fff6dc"

# Body colours of the numbered bricks, by the colour rule's names.
BRICK = {
    "red": "#ff6b78",
    "blue": "#5c9cff",
    "green": "#27d07a",
    "purple": "#b888ff",
    "orange": "#ff8c26",
    "pink": "#ff74d0",
    "lightYellow": "#fff08a",
    "yellow": "#ffc21a",
}
# Numbers on bricks: dark ink on every bright body (each reaches at least
# 4.5:1, measured from the rendered frame by the game's tests), white on the
# dark bomb bodies. The game's brick templates use the same two colours.
NUMBER_INK = INK
NUMBER_ON_BOMB = WHITE
# The colour-blind-safe set the options panel offers: the same eight names
# (the colour rule is unchanged), on colours that stay apart for red-green
# and blue-yellow colour blindness (after Okabe and Ito), lightened so the
# dark number ink keeps 4.5:1 on every one.
BRICK_SAFE = {
    "red": "#ff9a5c",        # vermillion
    "blue": "#6cc4f4",       # sky blue
    "green": "#35d6a8",      # bluish green
    "purple": "#e4a6d0",     # reddish purple
    "orange": "#f2b01e",     # orange
    "pink": "#d2d6de",       # light grey
    "lightYellow": "#f4ec6c",  # yellow
    "yellow": "#9fb4ff",     # periwinkle
}
# Order of the colour rule: index = value mod 8.
BRICK_ORDER = ["red", "blue", "green", "purple", "orange", "pink", "lightYellow", "yellow"]

TRIANGLE = "#22cfe0"      # triangles keep one template colour
BOMB_BODY = "#2b2f55"
BOMB_FRAME = "#ff5a36"
BOMB_ICON = "#ffd23f"

LASER = "#3ff0ff"
LASER_CORE = "#e8ffff"
PLUS = "#3ee07c"
SPIN = "#ff4fd8"

GOLD = "#ffc928"
GOLD_DARK = "#d9780f"
STAR_OFF = "#39406e"

GREEN = "#2fc96a"
BLUE = "#3a86ff"
RED = "#ff4a5a"
GREY = "#7c84a8"
ORANGE = "#ff8c26"
