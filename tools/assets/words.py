"""The 50 words of the game and the choices the generator makes about them.

Each word: key (the name used in file and frame names, odd spellings kept), the English text a
child hears and reads, the Chinese name with its pinyin (tone digits, spoken through espeak-ng's
pinyin voice), the picture source, hit points and the number of animation frames.

Picture sources: ("emoji", codepoint) takes an emoji SVG from the npm package; ("draw", name)
uses a stand-in drawn by art.py for words the emoji set lacks.
"""

# level -> list of (key, english, chinese, pinyin, source, hp, frames)
LEVELS = {
    1: [
        ("crocdile", "crocodile", "鳄鱼", "e4 yu2", ("emoji", "1f40a"), 3, 3),
        ("cuttlefish", "cuttlefish", "墨鱼", "mo4 yu2", ("emoji", "1f991"), 2, 2),
        ("dolphin", "dolphin", "海豚", "hai3 tun2", ("emoji", "1f42c"), 2, 4),
        ("fish", "fish", "鱼", "yu2", ("emoji", "1f41f"), 1, 2),
        ("frog", "frog", "青蛙", "qing1 wa1", ("emoji", "1f438"), 1, 3),
        ("hippo", "hippo", "河马", "he2 ma3", ("emoji", "1f99b"), 3, 1),
        ("shark", "shark", "鲨鱼", "sha1 yu2", ("emoji", "1f988"), 3, 2),
        ("shrimp", "shrimp", "虾", "xia1", ("emoji", "1f990"), 1, 1),
        ("turtle", "turtle", "乌龟", "wu1 gui1", ("emoji", "1f422"), 2, 3),
        ("whale", "whale", "鲸鱼", "jing1 yu2", ("emoji", "1f433"), 2, 1),
    ],
    2: [
        ("conch", "conch", "海螺", "hai3 luo2", ("emoji", "1f41a"), 1, 1),
        ("coral", "coral", "珊瑚", "shan1 hu2", ("emoji", "1fab8"), 2, 2),
        ("crab", "crab", "螃蟹", "pang2 xie4", ("emoji", "1f980"), 3, 3),
        ("sailboat", "sailboat", "帆船", "fan1 chuan2", ("emoji", "26f5"), 2, 2),
        ("seabird", "seabird", "海鸟", "hai3 niao3", ("draw", "seabird"), 2, 3),
        ("seagull", "seagull", "海鸥", "hai3 ou1", ("draw", "seagull"), 1, 2),
        ("seaweed", "seaweed", "海草", "hai3 cao3", ("draw", "seaweed"), 1, 1),
        ("shell", "shell", "贝壳", "bei4 ke2", ("draw", "shell"), 1, 2),
        ("starfish", "starfish", "海星", "hai3 xing1", ("draw", "starfish"), 2, 4),
        ("wave", "wave", "海浪", "hai3 lang4", ("emoji", "1f30a"), 3, 1),
    ],
    3: [
        ("apple", "apple", "苹果", "ping2 guo3", ("emoji", "1f34e"), 1, 2),
        ("banana", "banana", "香蕉", "xiang1 jiao1", ("emoji", "1f34c"), 2, 3),
        ("cherry", "cherry", "樱桃", "ying1 tao2", ("emoji", "1f352"), 1, 1),
        ("grapes", "grapes", "葡萄", "pu2 tao2", ("emoji", "1f347"), 3, 2),
        ("lemon", "lemon", "柠檬", "ning2 meng2", ("emoji", "1f34b"), 2, 1),
        ("orange", "orange", "橙子", "cheng2 zi5", ("emoji", "1f34a"), 2, 2),
        ("peach", "peach", "桃子", "tao2 zi5", ("emoji", "1f351"), 1, 3),
        ("pear", "pear", "梨", "li2", ("emoji", "1f350"), 1, 1),
        ("strawberry", "strawberry", "草莓", "cao3 mei2", ("emoji", "1f353"), 3, 4),
        ("watermelon", "watermelon", "西瓜", "xi1 gua1", ("emoji", "1f349"), 3, 2),
    ],
    4: [
        ("bear", "bear", "熊", "xiong2", ("emoji", "1f43b"), 3, 2),
        ("deer", "deer", "鹿", "lu4", ("emoji", "1f98c"), 2, 3),
        ("elephant", "elephant", "大象", "da4 xiang4", ("emoji", "1f418"), 3, 1),
        ("giraffe", "giraffe", "长颈鹿", "chang2 jing3 lu4", ("emoji", "1f992"), 2, 2),
        ("kangroo", "kangaroo", "袋鼠", "dai4 shu3", ("emoji", "1f998"), 2, 4),
        ("lion", "lion", "狮子", "shi1 zi5", ("emoji", "1f981"), 3, 3),
        ("ostrich", "ostrich", "鸵鸟", "tuo2 niao3", ("draw", "ostrich"), 2, 2),
        ("panda", "panda", "熊猫", "xiong2 mao1", ("emoji", "1f43c"), 1, 1),
        ("tiger", "tiger", "老虎", "lao3 hu3", ("emoji", "1f42f"), 3, 2),
        ("zebra", "zebra", "斑马", "ban1 ma3", ("emoji", "1f993"), 1, 1),
    ],
    5: [
        ("butterfly", "butterfly", "蝴蝶", "hu2 die2", ("emoji", "1f98b"), 2, 3),
        ("cloud", "cloud", "云", "yun2", ("emoji", "2601"), 1, 2),
        ("kite", "kite", "风筝", "feng1 zheng5", ("emoji", "1fa81"), 2, 2),
        ("leaves", "leaves", "树叶", "shu4 ye4", ("emoji", "1f343"), 1, 3),
        ("rain", "rain", "雨", "yu3", ("emoji", "1f327"), 2, 1),
        ("sun", "sun", "太阳", "tai4 yang2", ("emoji", "2600"), 1, 4),
        ("swallow", "swallow", "燕子", "yan4 zi5", ("draw", "swallow"), 3, 2),
        ("tree", "tree", "树", "shu4", ("emoji", "1f333"), 3, 1),
        ("umbrella", "umbrella", "雨伞", "yu3 san3", ("emoji", "2602"), 2, 2),
        ("wind", "wind", "风", "feng1", ("emoji", "1f32c"), 1, 1),
    ],
}

# Hazard key -> picture source. Keys are the ones the hazard code knows.
HAZARDS = {
    "cangying": ("emoji", "1fab0"),  # fly
    "wenzi": ("emoji", "1f99f"),  # mosquito
    "wuya": ("emoji", "1f426-200d-2b1b"),  # crow
    "yu1": ("emoji", "1f420"),  # tropical fish
    "yu2": ("emoji", "1f421"),  # puffer fish
    "zhadan": ("emoji", "1f4a3"),  # bomb
    "zhizhu": ("emoji", "1f577"),  # spider
}

# Level -> (hazard keys fitting the theme, number of hazard waves, points lost per touch)
DANGER = {
    1: (["yu1", "yu2", "zhadan"], 3, [1, 2]),
    2: (["wuya", "zhadan", "cangying"], 3, [1, 2]),
    3: (["cangying", "wenzi", "zhizhu"], 4, [1, 2, 3]),
    4: (["zhizhu", "wuya", "wenzi"], 4, [1, 2, 3]),
    5: (["wuya", "zhadan", "cangying", "wenzi"], 5, [2, 3]),
}

THEMES = {1: "海底", 2: "海滩", 3: "草原", 4: "森林", 5: "天空"}


def all_words():
    for level in sorted(LEVELS):
        for num, w in enumerate(LEVELS[level]):
            yield level, num, w
