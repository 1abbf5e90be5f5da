<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uz_UZ@cyrillic">
<context>
    <name>AboutPage</name>
    <message>
        <source>«Равсал» дастури ҳақида</source>
        <translation>«Равсал» дастури ҳақида</translation>
    </message>
</context>
<context>
    <name>AppUpdater</name>
    <message>
        <source>Дастурни янгилаш</source>
        <translation>Дастурни янгилаш</translation>
    </message>
    <message>
        <source>Дастурнинг охирги нашри юкланмоқда: </source>
        <translation>Дастурнинг охирги нашри юкланмоқда: </translation>
    </message>
    <message>
        <source>Дастурнинг янги нашрини юклаб бўлмади</source>
        <translation>Дастурнинг янги нашрини юклаб бўлмади</translation>
    </message>
    <message>
        <source>Янги нашр: </source>
        <translation>Янги нашр: </translation>
    </message>
</context>
<context>
    <name>BookDetail</name>
    <message>
        <source>Бепул китоб ҳам ҳисобингизга ёзилади: уни бошқа компьютерда ҳам юклаб олиш, хатчўп ва изоҳларни сақлаш учун аввал тизимга киринг.</source>
        <translation>Бепул китоб ҳам ҳисобингизга ёзилади: уни бошқа компьютерда ҳам юклаб олиш, хатчўп ва изоҳларни сақлаш учун аввал тизимга киринг.</translation>
    </message>
    <message>
        <source>Нашр: </source>
        <translation>Нашр: </translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> сўм</translation>
    </message>
    <message>
        <source>Юклаш</source>
        <translation>Юклаш</translation>
    </message>
    <message>
        <source>Ўқиш</source>
        <translation>Ўқиш</translation>
    </message>
    <message>
        <source>Харид қилиш</source>
        <translation>Харид қилиш</translation>
    </message>
    <message>
        <source>Харид қилишдан аввал тизимга кириш керак.</source>
        <translation>Харид қилишдан аввал тизимга кириш керак.</translation>
    </message>
    <message>
        <source>Кириш</source>
        <translation>Кириш</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Бекор қилиш</translation>
    </message>
    <message>
        <source>Янгилаш</source>
        <translation>Янгилаш</translation>
    </message>
    <message>
        <source>Китоб сотиб олинди. Юклаб оласизми?</source>
        <translation>Китоб сотиб олинди. Юклаб оласизми?</translation>
    </message>
    <message>
        <source>Кейинроқ</source>
        <translation>Кейинроқ</translation>
    </message>
    <message>
        <source>Юклаш узилди. Қайта уриниб кўринг.</source>
        <translation>Юклаш узилди. Қайта уриниб кўринг.</translation>
    </message>
</context>
<context>
    <name>BookmarkPage</name>
    <message>
        <source>-боб, </source>
        <translation>-боб, </translation>
    </message>
    <message>
        <source>кириш</source>
        <translation>кириш</translation>
    </message>
    <message>
        <source>-ҳадис</source>
        <translation>-ҳадис</translation>
    </message>
    <message>
        <source>Охирги ўқилган</source>
        <translation>Охирги ўқилган</translation>
    </message>
    <message>
        <source>Хатчўп ва изоҳларни файлга ёзиш</source>
        <translation>Хатчўп ва изоҳларни файлга ёзиш</translation>
    </message>
</context>
<context>
    <name>BooksPage</name>
    <message>
        <source>Юкланган</source>
        <translation>Юкланган</translation>
    </message>
    <message>
        <source>Бепул</source>
        <translation>Бепул</translation>
    </message>
    <message>
        <source>Сотиб олинган</source>
        <translation>Сотиб олинган</translation>
    </message>
    <message>
        <source>«Равсал» рўйхати</source>
        <translation>«Равсал» рўйхати</translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> сўм</translation>
    </message>
    <message>
        <source>Интернетга уланганмисиз?</source>
        <translation>Интернетга уланганмисиз?</translation>
    </message>
    <message>
        <source>Қайта уриниш</source>
        <translation>Қайта уриниш</translation>
    </message>
    <message>
        <source>Юклаш навбатида</source>
        <translation>Юклаш навбатида</translation>
    </message>
    <message>
        <source>Юкланмоқда: %1%</source>
        <translation>Юкланмоқда: %1%</translation>
    </message>
    <message>
        <source>Юкланмоқда…</source>
        <translation>Юкланмоқда…</translation>
    </message>
    <message>
        <source>Тайёрланмоқда…</source>
        <translation>Тайёрланмоқда…</translation>
    </message>
    <message>
        <source>Юклаб бўлмади</source>
        <translation>Юклаб бўлмади</translation>
    </message>
</context>
<context>
    <name>BurgerMenu</name>
    <message>
        <source>«Равсал»</source>
        <translation>«Равсал»</translation>
    </message>
</context>
<context>
    <name>DbManager</name>
    <message>
        <source>Мундарижа</source>
        <translation>Мундарижа</translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>Бекор қилиш</source>
        <translation>Бекор қилиш</translation>
    </message>
    <message>
        <source>Китоб тайёрланмоқда…</source>
        <translation>Китоб тайёрланмоқда…</translation>
    </message>
    <message>
        <source>Юклаш тўхтаб қолди, кутилмоқда…</source>
        <translation>Юклаш тўхтаб қолди, кутилмоқда…</translation>
    </message>
    <message>
        <source>Навбатда: олдинги китоб юкланмоқда</source>
        <translation>Навбатда: олдинги китоб юкланмоқда</translation>
    </message>
</context>
<context>
    <name>DrawerMenu</name>
    <message>
        <source>Клавиатура тугмалари (F1)</source>
        <translation>Клавиатура тугмалари (F1)</translation>
    </message>
    <message>
        <source>Тунги режим</source>
        <translation>Тунги режим</translation>
    </message>
    <message>
        <source>Тизимга кириш</source>
        <translation>Тизимга кириш</translation>
    </message>
    <message>
        <source>Тизимдан чиқиш</source>
        <translation>Тизимдан чиқиш</translation>
    </message>
    <message>
        <source>Янгиликлар</source>
        <translation>Янгиликлар</translation>
    </message>
    <message>
        <source>Дастур ҳақида</source>
        <translation>Дастур ҳақида</translation>
    </message>
    <message>
        <source>«Равсал»</source>
        <translation>«Равсал»</translation>
    </message>
    <message>
        <source>Жорий нашр: </source>
        <translation>Жорий нашр: </translation>
    </message>
    <message>
        <source>© «Вадрикс» нашриёти, &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</source>
        <translation>© «Вадрикс» нашриёти, &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Профил</source>
        <translation>Профил</translation>
    </message>
    <message>
        <source>Синхронланмоқда…</source>
        <translation>Синхронланмоқда…</translation>
    </message>
    <message>
        <source>Синхронланмади: </source>
        <translation>Синхронланмади: </translation>
    </message>
    <message>
        <source>Охирги марта: </source>
        <translation>Охирги марта: </translation>
    </message>
    <message>
        <source>Синхронланди: </source>
        <translation>Синхронланди: </translation>
    </message>
    <message>
        <source>Ҳали синхронланмаган</source>
        <translation>Ҳали синхронланмаган</translation>
    </message>
    <message>
        <source>Юборилмаган ўзгаришлар: </source>
        <translation>Юборилмаган ўзгаришлар: </translation>
    </message>
    <message>
        <source>Хатчўп, изоҳ ва ўқилган жойлар бошқа компьютерларингиз билан синхронланади. Ҳозир синхронлаш учун босинг.</source>
        <translation>Хатчўп, изоҳ ва ўқилган жойлар бошқа компьютерларингиз билан синхронланади. Ҳозир синхронлаш учун босинг.</translation>
    </message>
</context>
<context>
    <name>GoToHadith</name>
    <message>
        <source>Аввал китобни очинг</source>
        <translation>Аввал китобни очинг</translation>
    </message>
    <message>
        <source>Бу китобда %1 рақамли ҳадис йўқ</source>
        <translation>Бу китобда %1 рақамли ҳадис йўқ</translation>
    </message>
    <message>
        <source>Ҳадис рақамини ёки китоб:боб:ҳадис рақамларини киритинг</source>
        <translation>Ҳадис рақамини ёки китоб:боб:ҳадис рақамларини киритинг</translation>
    </message>
    <message>
        <source>Ҳадисга ўтиш</source>
        <translation>Ҳадисга ўтиш</translation>
    </message>
    <message>
        <source>Масалан: 25 ёки 1:2:25</source>
        <translation>Масалан: 25 ёки 1:2:25</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Ёпиш</translation>
    </message>
    <message>
        <source>Ўтиш</source>
        <translation>Ўтиш</translation>
    </message>
</context>
<context>
    <name>HadithListPage</name>
    <message>
        <source>-китоб, </source>
        <translation>-китоб, </translation>
    </message>
    <message>
        <source>-боб, </source>
        <translation>-боб, </translation>
    </message>
    <message>
        <source>-ҳадис</source>
        <translation>-ҳадис</translation>
    </message>
    <message>
        <source>.    Топилган сўзлар сони: </source>
        <translation>.    Топилган сўзлар сони: </translation>
    </message>
    <message>
        <source>Нусха олиш</source>
        <translation>Нусха олиш</translation>
    </message>
    <message>
        <source>Изоҳни таҳрирлаш</source>
        <translation>Изоҳни таҳрирлаш</translation>
    </message>
    <message>
        <source>Изоҳ ёзиш</source>
        <translation>Изоҳ ёзиш</translation>
    </message>
</context>
<context>
    <name>KitaabListPage</name>
    <message>
        <source>КИТОБ МУҚАДДИМАСИ</source>
        <translation>КИТОБ МУҚАДДИМАСИ</translation>
    </message>
    <message>
        <source>ИМОМ VEDIVAV</source>
        <translation>ИМОМ VEDIVAV</translation>
    </message>
    <message>
        <source>ИЛОВАЛАР</source>
        <translation>ИЛОВАЛАР</translation>
    </message>
</context>
<context>
    <name>LeftPage</name>
    <message>
        <source>ZARUVED VEDIVAV</source>
        <translation>ZARUVED VEDIVAV</translation>
    </message>
    <message>
        <source>ХАТЧЎП</source>
        <translation>ХАТЧЎП</translation>
    </message>
</context>
<context>
    <name>BookSelectionFlow</name>
    <message>
        <source>Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг.</source>
        <translation>Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг.</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Кириш</source>
        <translation>Кириш</translation>
    </message>
    <message>
        <source>Мобил телефон ёки email</source>
        <translation>E-mail ёки телефон</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Elektron manzilingizni kiriting</source>
        <translation>E-mail манзилини ёзинг</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni kiriting</source>
        <translation>Паролни ёзинг</translation>
    </message>
    <message>
        <source>&lt;a&gt;Рўйхатдан ўтиш&lt;/a&gt;</source>
        <translation>&lt;a&gt;Рўйхатдан ўтиш&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a&gt;Қайта тиклаш&lt;/a&gt;</source>
        <translation>&lt;a&gt;Паролни тиклаш&lt;/a&gt;</translation>
    </message>
    <message>
        <source>yoki</source>
        <translation>ёки</translation>
    </message>
    <message>
        <source>Boshqa xizmatlar orqali kirish:</source>
        <translation>Бошқа хизматлар орқали кириш:</translation>
    </message>
    <message>
        <source>Facebook</source>
        <translation>Facebook</translation>
    </message>
    <message>
        <source>Google</source>
        <translation>Google</translation>
    </message>
    <message>
        <source>Яндекс</source>
        <translation>Яндекс</translation>
    </message>
    <message>
        <source># orqali kirish ...</source>
        <translation># орқали кириш ...</translation>
    </message>
    <message>
        <source>Bekor qilish</source>
        <translation>Бекор қилиш</translation>
    </message>
    <message>
        <source>коммент</source>
        <translation>* Ноширнинг сайтидаги профилингиз билан ҳам киришингиз мумкин: &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>MainPage</name>
    <message>
        <source>«Равсал»</source>
        <translation>«Равсал»</translation>
    </message>
    <message>
        <source>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</translation>
    </message>
    <message>
        <source>Дастур маълумотлари файлини ўқиб бўлмади. Хатчўплар ва созламалар сақланмайди.</source>
        <translation>Дастур маълумотлари файлини ўқиб бўлмади. Хатчўплар ва созламалар сақланмайди.</translation>
    </message>
    <message>
        <source>Бу ҳавола очилмайди, фақат унинг манзили кўрсатилади:</source>
        <translation>Бу ҳавола очилмайди, фақат унинг манзили кўрсатилади:</translation>
    </message>
    <message>
        <source>Қайта юклаш</source>
        <translation>Қайта юклаш</translation>
    </message>
    <message>
        <source>Кейинроқ</source>
        <translation>Кейинроқ</translation>
    </message>
    <message>
        <source>Китоб файлининг бир қисми шикастланган, уни ўқиб бўлмайди.</source>
        <translation>Китоб файлининг бир қисми шикастланган, уни ўқиб бўлмайди.</translation>
    </message>
    <message>
        <source>Дастур маълумотлари файли шикастланган эди: у сақлаб қўйилди ва янгиси яратилди. Тизимга қайта киринг.</source>
        <translation>Дастур маълумотлари файли шикастланган эди: у сақлаб қўйилди ва янгиси яратилди. Тизимга қайта киринг.</translation>
    </message>
    <message>
        <source>Хатчўп ва изоҳлар файлга ёзилди:</source>
        <translation>Хатчўп ва изоҳлар файлга ёзилди:</translation>
    </message>
    <message>
        <source>Файлга ёзиб бўлмади:</source>
        <translation>Файлга ёзиб бўлмади:</translation>
    </message>
    <message>
        <source>«%1» юкланмади.</source>
        <translation>«%1» юкланмади.</translation>
    </message>
</context>
<context>
    <name>NotesExporter</name>
    <message>
        <source>%1-китоб, %2-боб, %3-ҳадис</source>
        <translation>%1-китоб, %2-боб, %3-ҳадис</translation>
    </message>
    <message>
        <source>Хатчўп қўйилган</source>
        <translation>Хатчўп қўйилган</translation>
    </message>
    <message>
        <source>Изоҳ</source>
        <translation>Изоҳ</translation>
    </message>
    <message>
        <source>Бу китобда хатчўп ва изоҳ йўқ.</source>
        <translation>Бу китобда хатчўп ва изоҳ йўқ.</translation>
    </message>
    <message>
        <source>Хатчўплар ва изоҳларни сақлаш</source>
        <translation>Хатчўплар ва изоҳларни сақлаш</translation>
    </message>
    <message>
        <source>Markdown (*.md)</source>
        <translation>Markdown (*.md)</translation>
    </message>
    <message>
        <source>Жилд:</source>
        <translation>Жилд:</translation>
    </message>
    <message>
        <source>Файл номи:</source>
        <translation>Файл номи:</translation>
    </message>
    <message>
        <source>Файл тури:</source>
        <translation>Файл тури:</translation>
    </message>
    <message>
        <source>Сақлаш</source>
        <translation>Сақлаш</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Бекор қилиш</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Жорий нашр: </source>
        <translation>Жорий нашр: </translation>
    </message>
</context>
<context>
    <name>MessageShow</name>
    <message>
        <source>Ха</source>
        <translation>Ха</translation>
    </message>
    <message>
        <source>Йўқ</source>
        <translation>Йўқ</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Ёпиш</translation>
    </message>
</context>
<context>
    <name>NewsContent</name>
    <message>
        <source>Янгиликлар сахифаси</source>
        <translation>Янгиликлар саҳифаси</translation>
    </message>
</context>
<context>
    <name>NewsList</name>
    <message>
        <source>Янгиликлар саҳифаси</source>
        <translation>Янгиликлар саҳифаси</translation>
    </message>
    <message>
        <source>Янгиликлар мавжуд эмас</source>
        <translation>Янгиликлар мавжуд эмас</translation>
    </message>
</context>
<context>
    <name>RecoverPasswordPage</name>
    <message>
        <source>Паролни тиклаш</source>
        <translation>Паролни тиклаш</translation>
    </message>
    <message>
        <source>Паролни тиклаш учун рўйхатдан ўтган емаил ёки мобил телефон рақамини киритинг</source>
        <translation>Паролни тиклаш учун рўйхатдан ўтган e-mail ёки мобил телефон рақамини киритинг</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Логин</translation>
    </message>
    <message>
        <source>Юбориш</source>
        <translation>Юбориш</translation>
    </message>
    <message>
        <source>Loginni kiriting</source>
        <translation>Логинни киритинг</translation>
    </message>
</context>
<context>
    <name>RecoverSmsConfirm</name>
    <message>
        <source>SMS ни киритиш</source>
        <translation>Тасдиқлаш кодини киритиш</translation>
    </message>
    <message>
        <source>Sizning raqamingizga tasdiqlash uchun kod yuborildi</source>
        <translation>Кўрсатилган мобил телефонга смс орқали юборилган кодни киритинг</translation>
    </message>
    <message>
        <source>смс код</source>
        <translation>Код</translation>
    </message>
</context>
<context>
    <name>RegisterPage</name>
    <message>
        <source>Рўйхатдан ўтиш</source>
        <translation>Рўйхатдан ўтиш</translation>
    </message>
    <message>
        <source>Янги логин учун e-mail ёки мобил телефон</source>
        <translation>Логин (e-mail ёки телефон рақами)</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Паролни яна ёзинг</source>
        <translation>Паролни яна ёзинг</translation>
    </message>
    <message>
        <source>Davom etish</source>
        <translation>Давом этиш</translation>
    </message>
    <message>
        <source>Elektron manzilingizni kiriting</source>
        <translation>Логинни киритинг</translation>
    </message>
    <message>
        <source>Elektron manzilni yoki telefon raqamni to'g'ri kiriting</source>
        <translation>Логинни тўғри киритинг</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni kiriting</source>
        <translation>Паролни киритинг</translation>
    </message>
    <message>
        <source>Maxfiy kod kamida 8 simvoldan iborat bo'lishi kerak</source>
        <translation>Паролда камида 6 та белги бўлиши керак</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni qayta kiriting</source>
        <translation>Паролни яна ёзинг</translation>
    </message>
    <message>
        <source>Maxfiy kodlar bir hil emas</source>
        <translation>Пароллар бир хил эмас</translation>
    </message>
    <message>
        <source>коммент</source>
        <translation>* Рўйхатдан ўтганингиздан сўнг шу профиль ноширнинг барча дастурларида ишлайди.&lt;br&gt;Батафсил маълумот: &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Телефон рақами шундай ёзилади: +998 90 123 45 67</source>
        <translation>Телефон рақами шундай ёзилади: +998 90 123 45 67</translation>
    </message>
</context>
<context>
    <name>RegisterPage2</name>
    <message>
        <source>Рўйхатдан ўтиш</source>
        <translation>Рўйхатдан ўтиш</translation>
    </message>
    <message>
        <source>Исм ва фамилия</source>
        <translation>Исм ва фамилия</translation>
    </message>
    <message>
        <source>Шаҳар</source>
        <translation>Шаҳар</translation>
    </message>
    <message>
        <source>Телефон рақам</source>
        <translation>Телефон рақам</translation>
    </message>
    <message>
        <source>Хизмат кўрсатиш тартиб ва шартлари</source>
        <translation>Хизмат кўрсатиш тартиб ва шартлари</translation>
    </message>
    <message>
        <source> билан танишдим ва розиман</source>
        <translation> билан танишдим ва розиман</translation>
    </message>
    <message>
        <source>Ism va familiyangizni kiriting</source>
        <translation>Исм ва фамилиянгизни киритинг</translation>
    </message>
</context>
<context>
    <name>ResetPasswordPage</name>
    <message>
        <source>Янги пароль киритиш</source>
        <translation>Янги пароль киритиш</translation>
    </message>
    <message>
        <source>Yangi parolingizni kiriting</source>
        <translation>Янги паролни ёзинг</translation>
    </message>
    <message>
        <source>Parolni qayta kiriting</source>
        <translation>Паролни қайта киритинг</translation>
    </message>
    <message>
        <source>Yuborish</source>
        <translation>Юбориш</translation>
    </message>
    <message>
        <source>Parollar 6 ta simvoldan kam bo'lishi mumkin emas</source>
        <translation>Паролда камида 6 та белги бўлиши керак</translation>
    </message>
    <message>
        <source>Parollar bir hil emas, iltimos qayta tering</source>
        <translation>Пароллар бир хил эмас</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <source>Излаш</source>
        <translation>Излаш</translation>
    </message>
    <message>
        <source>Барча китоблардан излаш</source>
        <translation>Барча китоблардан излаш</translation>
    </message>
    <message>
        <source>Шу китобдан излаш</source>
        <translation>Шу китобдан излаш</translation>
    </message>
    <message>
        <source>Тайёрланмоқда…</source>
        <translation>Тайёрланмоқда…</translation>
    </message>
</context>
<context>
    <name>SearchPage</name>
    <message>
        <source>Ushbu so'z bo'yicha ma'lumot topilmadi</source>
        <translation>Ҳадислар топилмади</translation>
    </message>
    <message>
        <source>Topilgan mavzular </source>
        <translation>Топилган ҳадислар </translation>
    </message>
    <message>
        <source>Кўпроқ</source>
        <translation>Кўпроқ</translation>
    </message>
    <message>
        <source>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</translation>
    </message>
    <message>
        <source>Барча китоблардан изланмоқда...</source>
        <translation>Барча китоблардан изланмоқда...</translation>
    </message>
    <message>
        <source>Китоб файлининг бир қисми шикастланган, ундан излаб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Китоб файлининг бир қисми шикастланган, ундан излаб бўлмайди. Китобни қайта юклаб олинг.</translation>
    </message>
</context>
<context>
    <name>ShortcutHelp</name>
    <message>
        <source>Янгиликлар рўйхатига қайтиш</source>
        <translation>Янгиликлар рўйхатига қайтиш</translation>
    </message>
    <message>
        <source>Китоблар рўйхати</source>
        <translation>Китоблар рўйхати</translation>
    </message>
    <message>
        <source>Менюни очиш</source>
        <translation>Менюни очиш</translation>
    </message>
    <message>
        <source>Қидирув майдонига ўтиш</source>
        <translation>Қидирув майдонига ўтиш</translation>
    </message>
    <message>
        <source>Ҳарфни катталаштириш</source>
        <translation>Ҳарфни катталаштириш</translation>
    </message>
    <message>
        <source>Ҳарфни кичрайтириш</source>
        <translation>Ҳарфни кичрайтириш</translation>
    </message>
    <message>
        <source>Олдинги ёки кейинги боб; рўйхатда китоб танлаш</source>
        <translation>Олдинги ёки кейинги боб; рўйхатда китоб танлаш</translation>
    </message>
    <message>
        <source>Кейинги майдон</source>
        <translation>Кейинги майдон</translation>
    </message>
    <message>
        <source>Юбориш ёки кейинги майдон</source>
        <translation>Юбориш ёки кейинги майдон</translation>
    </message>
    <message>
        <source>Ойнани ёпиш</source>
        <translation>Ойнани ёпиш</translation>
    </message>
    <message>
        <source>Шу рўйхат</source>
        <translation>Шу рўйхат</translation>
    </message>
    <message>
        <source>Клавиатура тугмалари</source>
        <translation>Клавиатура тугмалари</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Ёпиш</translation>
    </message>
    <message>
        <source>Ҳадисга ўтиш: рақами ёки китоб:боб:ҳадис</source>
        <translation>Ҳадисга ўтиш: рақами ёки китоб:боб:ҳадис</translation>
    </message>
</context>
<context>
    <name>SmsConfirmPage</name>
    <message>
        <source>SMS ни киритиш</source>
        <translation>Тасдиқлаш кодини киритиш</translation>
    </message>
    <message>
        <source>Tasdiqlash</source>
        <translation>Тасдиқлаш</translation>
    </message>
    <message>
        <source>Sizning raqamingizga tasdiqlash uchun kod yuborildi</source>
        <translation>Кўрсатилган мобил телефонга смс орқали код юборилди</translation>
    </message>
    <message>
        <source>Кодни киритинг</source>
        <translation>Код</translation>
    </message>
    <message>
        <source>СМС кодни қайта юбориш</source>
        <translation>Тасдиқлаш кодини қайта юбориш</translation>
    </message>
</context>
<context>
    <name>TopMenu</name>
    <message>
        <source>«Равсал» ўқувчиларига</source>
        <translation>«Равсал» ўқувчиларига</translation>
    </message>
    <message>
        <source>Китоблар</source>
        <translation>Китоблар</translation>
    </message>
    <message>
        <source>Кирилл</source>
        <translation>Кирилл</translation>
    </message>
    <message>
        <source>Lotin</source>
        <translation>Lotin</translation>
    </message>
    <message>
        <source>Юкланаётган китоблар: %1</source>
        <translation>Юкланаётган китоблар: %1</translation>
    </message>
</context>
<context>
    <name>UserMessage</name>
    <message>
        <source>Сессия муддати тугади. Илтимос, қайта киринг.</source>
        <translation>Сессия муддати тугади. Илтимос, қайта киринг.</translation>
    </message>
    <message>
        <source>Телефон рақами ёки электрон манзил нотўғри</source>
        <translation>Телефон рақами ёки электрон манзил нотўғри</translation>
    </message>
    <message>
        <source>Бу рақам учун тасдиқланадиган рўйхатдан ўтиш йўқ. Қайта рўйхатдан ўтинг.</source>
        <translation>Бу рақам учун тасдиқланадиган рўйхатдан ўтиш йўқ. Қайта рўйхатдан ўтинг.</translation>
    </message>
    <message>
        <source>Сервер СМС кодни қайта юбора олмайди. Код келмаган бўлса, орқага қайтиб, рўйхатдан қайта ўтинг.</source>
        <translation>Сервер СМС кодни қайта юбора олмайди. Код келмаган бўлса, орқага қайтиб, рўйхатдан қайта ўтинг.</translation>
    </message>
    <message>
        <source>Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг.</source>
        <translation>Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг.</translation>
    </message>
    <message>
        <source>%1 сония</source>
        <translation>%1 сония</translation>
    </message>
    <message>
        <source>%1 дақиқа</source>
        <translation>%1 дақиқа</translation>
    </message>
    <message>
        <source>Кириш уринишлари жуда кўп бўлди. %1дан сўнг қайта уриниб кўринг.</source>
        <translation>Кириш уринишлари жуда кўп бўлди. %1дан сўнг қайта уриниб кўринг.</translation>
    </message>
    <message>
        <source>СМС яқинда юборилган. Янги кодни %1дан сўнг сўраш мумкин.</source>
        <translation>СМС яқинда юборилган. Янги кодни %1дан сўнг сўраш мумкин.</translation>
    </message>
    <message>
        <source>Dasturda xatolik yuz berdi</source>
        <translation>Дастурда хатолик юз берди</translation>
    </message>
    <message>
        <source>Serverda xatolik yuz berdi</source>
        <translation>Хатолик</translation>
    </message>
    <message>
        <source>Hamma maydonlarni to'ldiring</source>
        <translation>Майдонлар тўлдирилмаган</translation>
    </message>
    <message>
        <source>Bunday foydalanuvchi tarmoqda mavjud</source>
        <translation>Бундай фойдаланувчи мавжуд</translation>
    </message>
    <message>
        <source>Parollar mos emas</source>
        <translation>Пароллар мос келиши керак</translation>
    </message>
    <message>
        <source>Login yoki parol xato</source>
        <translation>Логин ёки пароль хато киритилган</translation>
    </message>
    <message>
        <source>Telefon raqamingizga sms yuborildi</source>
        <translation>Кўрсатилган мобил телефонга смс орқали код юборилди</translation>
    </message>
    <message>
        <source>SMS kod xato</source>
        <translation>Тасдиқлаш коди хато</translation>
    </message>
    <message>
        <source>Foydalanuvchi bloklangan</source>
        <translation>Шахсий кабинетингиз ёпиб қўйилган. Илтимос, нашриёт маъмуриятига ёзинг: admin@vadrix.uz</translation>
    </message>
    <message>
        <source>Интернетга уланганмисиз? Текшириб кўринг.</source>
        <translation>Интернетга уланганмисиз? Текшириб кўринг.</translation>
    </message>
    <message>
        <source>Kerakli ma'lumotlar email adresingizga jo'natildi</source>
        <translation>Паролни тиклаш учун хабар қуйидаги манзилга юборилди. Илтимос, электрон почтангизни текширинг</translation>
    </message>
    <message>
        <source>Mobil telefoningizga SMS yuborildi</source>
        <translation>Кўрсатилган мобил телефонга смс орқали код юборилди</translation>
    </message>
    <message>
        <source>Xatolik yuz berdi</source>
        <translation>Хатолик юз берди</translation>
    </message>
    <message>
        <source>Bunday emailli foydalanuvchi topilmadi</source>
        <translation>Бундай фойдаланувчи мавжуд эмас</translation>
    </message>
    <message>
        <source>Parolni tiklash haqidagi ma'lumot foydalanuvchi emailiga muvaffaqiyatli jo`natildi</source>
        <translation>Паролни тиклаш учун хабар кўрсатилган манзилга юборилди. Илтимос, электрон почтангизни текширинг</translation>
    </message>
    <message>
        <source>Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг.</source>
        <translation>Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг.</translation>
    </message>
</context>
<context>
    <name>PurchaseDialog</name>
    <message>
        <source>Тўлов саҳифаси браузерда очилди.</source>
        <translation>Тўлов саҳифаси браузерда очилди.</translation>
    </message>
    <message>
        <source>Браузер очилмади: манзилни нусхалаб, браузерга қўйинг.</source>
        <translation>Браузер очилмади: манзилни нусхалаб, браузерга қўйинг.</translation>
    </message>
    <message>
        <source>Тўловдан сўнг китоб «Сотиб олинган» бўлади ва уни шу ердан юклаб олишингиз мумкин.</source>
        <translation>Тўловдан сўнг китоб «Сотиб олинган» бўлади ва уни шу ердан юклаб олишингиз мумкин.</translation>
    </message>
    <message>
        <source>Манзил нусхаланди.</source>
        <translation>Манзил нусхаланди.</translation>
    </message>
    <message>
        <source>Нусхалаш</source>
        <translation>Нусхалаш</translation>
    </message>
    <message>
        <source>Очиш</source>
        <translation>Очиш</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Ёпиш</translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> сўм</translation>
    </message>
</context>
<context>
    <name>ProfilePage</name>
    <message>
        <source>Профил</source>
        <translation>Профил</translation>
    </message>
    <message>
        <source>Исм</source>
        <translation>Исм</translation>
    </message>
    <message>
        <source>Э-почта</source>
        <translation>Э-почта</translation>
    </message>
    <message>
        <source>Телефон</source>
        <translation>Телефон</translation>
    </message>
    <message>
        <source>Шаҳар</source>
        <translation>Шаҳар</translation>
    </message>
    <message>
        <source>Тизимдан чиқиш</source>
        <translation>Тизимдан чиқиш</translation>
    </message>
</context>
<context>
    <name>NoteDialog</name>
    <message>
        <source>Изоҳ: </source>
        <translation>Изоҳ: </translation>
    </message>
    <message>
        <source>Ҳадис ҳақидаги фикрингиз…</source>
        <translation>Ҳадис ҳақидаги фикрингиз…</translation>
    </message>
    <message>
        <source>Изоҳ жуда узун: қисқартиринг.</source>
        <translation>Изоҳ жуда узун: қисқартиринг.</translation>
    </message>
    <message>
        <source>Ctrl+Enter — сақлаш. Изоҳ бошқа компьютерларингизда ҳам кўринади.</source>
        <translation>Ctrl+Enter — сақлаш. Изоҳ бошқа компьютерларингизда ҳам кўринади.</translation>
    </message>
    <message>
        <source>Ўчириш</source>
        <translation>Ўчириш</translation>
    </message>
    <message>
        <source>Сақлаш</source>
        <translation>Сақлаш</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Бекор қилиш</translation>
    </message>
</context>
<context>
    <name>IntroItemListPage</name>
    <message>
        <source>Бу сўз бўйича мақола топилмади</source>
        <translation>Бу сўз бўйича мақола топилмади</translation>
    </message>
</context>
</TS>
